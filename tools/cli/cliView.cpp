// The console tool's tag view: remembers the page.
#include "cliPage.h"
#include "tagView.h"

namespace {

CliPage page;

class PageView final : public TagView {
  public:
    void setStatus(int loggedIn, int total, int offline) override {
        page.loggedIn = loggedIn;
        page.total = total;
        page.offline = offline;
    }
    void setRow(int row, const TagRow& r) override {
        // The index goes straight into the fixed arrays of page, so only 0 to TAG_PAGE_ROWS - 1
        // may pass; other rows are dropped without a word.
        if (row < 0 || row >= TAG_PAGE_ROWS) return;
        page.used[row] = true;
        page.rows[row] = r;
    }
    void clearRow(int row) override {
        if (row < 0 || row >= TAG_PAGE_ROWS) return;
        // Only the flag falls: the old data stays in rows, so used[row] must be checked before it
        // is read.
        page.used[row] = false;
    }
};
PageView view;

}  // namespace

void cliPageInstall() { tagViewInstall(&view); }
const CliPage& cliPage() { return page; }
