// Between the terminal's text and the reader's code page (GBK).
#pragma once

#include <string>

// Typed text to the bytes a short message carries.
std::string textToWire(const std::string& typed);
// A text of the program (message texts) as UTF-8 for JSON and terminals.
std::string textToUtf8(const char* programText);
