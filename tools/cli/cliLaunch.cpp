// harlowen-cli listen|dial ...: runs harlowen-cli-listen or harlowen-cli-dial
// from the same folder with the remaining arguments.
#include <cstdio>
#include <cstring>
#include <string>

#include "launch.h"

int main(int argc, char** argv) {
    // The word becomes part of a program name below, so nothing but these two roles is let
    // through.
    if (argc < 2 || (std::strcmp(argv[1], "listen") != 0 && std::strcmp(argv[1], "dial") != 0)) {
        std::fprintf(stderr,
                     "usage: harlowen-cli listen [--port 8800] [--name dev001] [--json] ...\n"
                     "       harlowen-cli dial --reader IPV4 [--json] ...\n"
                     "       harlowen-cli listen --help | dial --help\n");
        return 2;
    }
#ifdef _WIN32
    const char* suffix = ".exe";
#else
    const char* suffix = "";
#endif
    std::string program = launchSelfDir() + "harlowen-cli-" + argv[1] + suffix;
    // Overwrites the role with the program name, so argv + 1 is a complete argument list:
    // "harlowen-cli dial --json" is passed on as "harlowen-cli --json". The path above must be
    // built first, since it reads the role from argv[1].
    argv[1] = argv[0];
    return launchProgram(program, argv + 1);
}
