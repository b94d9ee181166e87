/*
 * Takes the program's folder from its module path, and runs another program as a child, waiting
 * for it to end and handing its exit code back.
 */
#include <process.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launch.h"

std::string launchSelfDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    size_t slash = p.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".\\") : p.substr(0, slash + 1);
}

int launchProgram(const std::string& program, char** argv) {
    // _spawnv joins the arguments into one command line: quote each.
    std::vector<std::string> quoted;
    for (char** a = argv; *a; ++a) {
        std::string q = "\"";
        for (const char* c = *a; *c; ++c) {
            if (*c == '"') q += '\\';
            q += *c;
        }
        // With the quotes, an argument such as my file reaches the child as one argument, not two.
        quoted.push_back(q + "\"");
    }
    std::vector<const char*> args;
    // args points into the strings of quoted, so quoted must be complete before this loop and
    // outlive the spawn.
    for (const std::string& q : quoted) args.push_back(q.c_str());
    args.push_back(nullptr);
    intptr_t rc = _spawnv(_P_WAIT, program.c_str(), args.data());
    if (rc == -1) std::perror(program.c_str());
    return int(rc);
}
