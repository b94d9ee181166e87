// What the registry last showed, kept by the console tool's view operations.
#pragma once

#include "tagRecord.h"

struct CliPage {
    int loggedIn = 0;
    int total = 0;
    int offline = 0;
    bool used[TAG_PAGE_ROWS] = {};
    TagRow rows[TAG_PAGE_ROWS] = {};
};

// Installs the tag view that fills the page (before the registry draws).
void cliPageInstall();
// What the view was last given (UI thread).
const CliPage& cliPage();
