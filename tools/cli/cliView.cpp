// The registry's view operations for the console tool: remember the page.
#include "cliPage.h"
#include "tagView.h"

namespace {
CliPage page;
}

const CliPage& cliPage() { return page; }

void tagViewSetStatus(int loggedIn, int total, int offline) {
    page.loggedIn = loggedIn;
    page.total = total;
    page.offline = offline;
}

void tagViewSetRow(int row, const TagRow& r) {
    if (row < 0 || row >= TAG_PAGE_ROWS) return;
    page.used[row] = true;
    page.rows[row] = r;
}

void tagViewClearRow(int row) {
    if (row < 0 || row >= TAG_PAGE_ROWS) return;
    page.used[row] = false;
}
