// harlowen-cli site report: a site record's run turned into its acceptance
// report (one HTML page that opens offline) and its verdict as JSON.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct CliSiteReportArgs {
    std::string record;
    std::string htmlFile;  // empty (and no jsonFile): the record's name with .html
    std::string jsonFile;
    int64_t run = 0;          // 0: the last run
    std::string plotLibrary;  // empty: the one the build names (Debian's libjs-d3)
};

// The plot library the report inlines when none is named.
const char* cliSitePlotLibraryDefault();

// Returns the program's exit code: 0 with the report written (whatever its
// verdict), 2 for a record or plot library it refuses, 9 when a file cannot
// be written; the reason on err.
int cliSiteReport(const CliSiteReportArgs& args, std::FILE* out, std::FILE* err);
