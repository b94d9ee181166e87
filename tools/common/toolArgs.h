// How the console tools end a command line they cannot take: help and
// --version print to stdout and exit 0; any other parse error prints one line
// "<program>: <what is wrong>" to stderr and exits 2, as every usage error
// of these tools does.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "harlowenVersion.h"

constexpr int TOOL_EXIT_USAGE = 2;

// Adds --version, printing "<program> <version>".
inline void toolAddVersion(CLI::App& app, const char* program) {
    app.set_version_flag("--version", std::string(program) + " " + HARLOWEN_VERSION,
                         "print the program's version and exit");
}

// A usage error of the tool's own making, after parsing.
inline int toolUsageError(const char* program, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program, what.c_str());
    return TOOL_EXIT_USAGE;
}

inline int toolParseExit(CLI::App& app, const CLI::ParseError& e, const char* program) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::string what = e.what();
    for (char& c : what)
        if (c == '\n' || c == '\r') c = ' ';
    while (!what.empty() && what.back() == ' ') what.pop_back();
    return toolUsageError(program, what);
}
