/*
 * Reads one line from stdin and hides it when stdin is a console; GetConsoleMode fails on a file
 * or pipe, which then is read without label or mode change.
 */
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "secretPrompt.h"

bool promptSecret(const std::string& label, std::string* secret) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = GetConsoleMode(in, &mode) != 0;
    if (console) {
        std::fprintf(stderr, "%s: ", label.c_str());
        std::fflush(stderr);
        SetConsoleMode(in, mode & ~DWORD(ENABLE_ECHO_INPUT));
    }
    const bool ok = bool(std::getline(std::cin, *secret));
    if (console) {
        // Restored before the result is looked at, so the end of input does not leave echo off.
        SetConsoleMode(in, mode);
        std::fprintf(stderr, "\n");
    }
    if (ok && !secret->empty() && secret->back() == '\r') secret->pop_back();
    return ok;
}
