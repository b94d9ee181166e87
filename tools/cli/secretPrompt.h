// sorvanta-cli's password prompt.
#pragma once

#include <string>

// Reads one line for a password: from the terminal without echo (label shown
// on stderr) when stdin is one, else the next line of stdin. False at the end
// of the input.
bool promptSecret(const std::string& label, std::string* secret);
