// harlowen-cli site --site FILE: every reader of the site on one port, the
// live view on the terminal or JSON lines, commands on standard input, the
// run recorded when --record is given.
#pragma once

#include <string>

#include "cliFeed.h"
#include "siteMonitor.h"

namespace CLI {
class App;
}

struct CliSiteRunArgs {
    std::string siteFile;
    int port = 8800;
    bool record = false;     // --record given
    std::string recordFile;  // empty: 站点记录-YYYYMMDD-HHMMSS.sqlite here
    double durationS = 0;
    bool json = false;
    bool trace = false;
    std::string captureFile;
    std::string logPath;
    CliFeedArgs feed;
};

// The options of a run, on the site subcommand itself.
void cliAddSiteRunOptions(CLI::App& site, CliSiteRunArgs& a);

// The record's name when --record names none, at local time t.
std::string cliSiteRecordName(const TagTime& t);

// Runs the site until quit, --duration or SIGINT/SIGTERM; the exit code.
int cliSiteRun(const CliSiteRunArgs& a);
