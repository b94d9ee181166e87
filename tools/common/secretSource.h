// Where the console tools take a password from: a file named on the command
// line, else the environment, else the factory default. Never from an
// argument value, which other users of the machine can read.
#pragma once

#include <string>

constexpr const char* SECRET_ENV = "HARLOWEN_PASSWORD";
constexpr const char* SECRET_DEFAULT = "602417";

// False (with a reason) when a named file cannot be read.
bool secretRead(const std::string& file, std::string* secret, std::string* error);
