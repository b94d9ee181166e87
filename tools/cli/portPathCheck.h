// What the path given to sorvanta-cli as --port names, before any open.
#pragma once

#include <string>

// Why the path cannot be a serial device ("is a directory", "is a regular
// file"), or "" when it may be one; an open then says what else is wrong.
std::string portPathProblem(const std::string& path);
