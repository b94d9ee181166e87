/*
 * Reads one line from stdin with the terminal's echo switched off around the read, and restores
 * the terminal before looking at whether the read succeeded.
 */
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "secretPrompt.h"

bool promptSecret(const std::string& label, std::string* secret) {
    const bool tty = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (tty && tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        std::fprintf(stderr, "%s: ", label.c_str());
        std::fflush(stderr);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool ok = bool(std::getline(std::cin, *secret));
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    // getline strips only the newline; input with CRLF line ends would otherwise leave a carriage
    // return in the password.
    if (ok && !secret->empty() && secret->back() == '\r') secret->pop_back();
    return ok;
}
