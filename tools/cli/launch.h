// harlowen-cli runs the program of the role it is asked for; each role is its
// own program because the role is fixed when a program is linked.
#pragma once

#include <string>

// The folder of the running program, with a trailing separator.
std::string launchSelfDir();
// Runs program with argv (argv[0] included, null-terminated) and returns its
// exit code, or -1 when it cannot be started.
int launchProgram(const std::string& program, char** argv);
