// Where sorvanta-cli meets the terminal and the file system: text codes, the
// password prompt and what a port path names.
//
// Three kinds of text meet here: the record's texts (the reader holds the
// GUI's code page 936), the terminal's text (UTF-8 on Linux, the ANSI code
// page on Windows, which is also the code page of the program's own texts)
// and JSON, which is UTF-8 everywhere.
#pragma once

#include <string>

std::string recordToTerminal(const std::string& recordText);
std::string terminalToRecord(const std::string& terminalText);
std::string terminalToUtf8(const std::string& terminalText);
std::string utf8ToTerminal(const std::string& utf8);

// Reads one line for a password: from the terminal without echo (label shown
// on stderr) when stdin is one, else the next line of stdin. False at the end
// of the input.
bool promptSecret(const std::string& label, std::string* secret);

// Why the path given as --port cannot be a serial device ("is a directory",
// "is a regular file"), or "" when it may be one.
std::string portPathProblem(const std::string& path);
