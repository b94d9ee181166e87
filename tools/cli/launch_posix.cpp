/*
 * Finds the running program's folder through its /proc link, and launches by replacing this
 * process, so the caller's exit code becomes that of the new program.
 */
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "launch.h"

std::string launchSelfDir() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    // readlink adds no terminator, so the string takes its length from n.
    std::string p(path, size_t(n));
    return p.substr(0, p.rfind('/') + 1);
}

int launchProgram(const std::string& program, char** argv) {
    execv(program.c_str(), argv);  // only returns on failure
    std::perror(program.c_str());
    return -1;
}
