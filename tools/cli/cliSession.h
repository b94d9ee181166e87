// The running console tool once its link is open: the one-second timer
// (ageing, link timing, call repeat), the page on the terminal or JSON lines,
// and the commands from standard input.
#pragma once

#include <string>

struct CliOptions {
    bool json = false;
    double durationS = 0;  // 0: until quit or a signal
    std::string title;     // first line of the terminal page
};

// Runs until "quit", the duration, or SIGINT/SIGTERM; closes the link.
int cliRun(const CliOptions& options);
