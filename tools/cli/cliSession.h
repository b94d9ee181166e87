// The running console tool once its link is open: the one-second timer
// (ageing, link timing, call repeat), the page on the terminal or JSON lines,
// and the commands from standard input.
#pragma once

#include <string>

#include "cliEventFeed.h"

struct CliOptions {
    bool json = false;
    double durationS = 0;          // 0: until quit or a signal
    std::string title;             // first line of the terminal page
    std::string logPath;           // --log: events appended as JSON lines; empty: none
    bool trace = false;            // --trace: the link's frames and trace texts on stderr
    CliEventFeed* feed = nullptr;  // --mqtt: the events also go to a broker
};

// Runs until "quit", the duration, or SIGINT/SIGTERM; closes the link.
int cliRun(const CliOptions& options);

namespace CLI {
class App;
}
// The options both roles take: --password-file (what it holds is named by
// secretWhat), --json, --duration, --log, --trace.
void cliAddCommonOptions(CLI::App& app, CliOptions& o, std::string& passwordFile,
                         const char* secretWhat);
// The password from the file, the environment or the factory default; prints
// the reason and returns false when a named file cannot be read.
bool cliReadPassword(const std::string& passwordFile, std::string* password);
