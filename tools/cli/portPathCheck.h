// What the path given to sorvanta-cli as --port names, before any open.
#pragma once

#include <string>

// Why the path cannot be a serial device ("is a directory", "is a regular
// file"), or "" when it may be one; an open then says what else is wrong.
std::string portPathProblem(const std::string& path);

// Why the port at path (as sorvanta-cli opens it) did not open, in the
// tools' voice: "权限不够：把用户加入 dialout 组", "没有这个串口",
// "串口正被别的程序使用", else the system's own words.
std::string portOpenReason(const std::string& path);
