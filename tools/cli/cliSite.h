// harlowen-cli site init / site check: a site file made from the engineer's
// spreadsheet, and a site file with its passwords checked before a run.
// Each returns the program's exit code: 0, or 2 for input it refuses, with
// the reason on err.
#pragma once

#include <cstdio>
#include <string>

struct CliSiteInitArgs {
    std::string csvFile;  // --from
    std::string siteFile = "site.json";
    std::string siteName;  // empty: the spreadsheet's file name without its extension
};

// Writes the site file and, beside it, "<site file stem>-secrets.json"
// (mode 0600) with the passwords. An existing site file is left alone.
int cliSiteInit(const CliSiteInitArgs& args, std::FILE* out, std::FILE* err);
int cliSiteCheck(const std::string& siteFile, std::FILE* out, std::FILE* err);
