/*
 * Draws one page of a registry's table on a view and turns it. A turn stores the page with the
 * emptied count it was made under, so a page from an emptied table reads as 0. Rows are copied one
 * at a time, so a single redraw may mix moments.
 */
#include "tagPager.h"

void TagPager::setView(TagView* view) { view_ = view; }

TagView& TagPager::view() const {
    // Loaded once, so a setView on another thread cannot slip a null between test and use.
    TagView* v = view_.load();
    return v ? *v : tagViewNone();
}

int32_t TagPager::pageIndex(const TagRegistry::Counters& c) const {
    const Turned t = turned_.load();
    return t.emptied == c.emptied ? t.page : 0;
}

int32_t TagPager::pageIndex() const { return pageIndex(registry_.counters()); }

void TagPager::show(int loggedIn) {
    const TagRegistry::Counters c = registry_.counters();
    const int32_t page = pageIndex(c);
    TagView& v = view();
    v.setStatus(loggedIn, c.count, c.offlineCount);
    for (int j = 0; j < TAG_PAGE_ROWS; ++j) {
        // One short hold per row, so a report never waits for a redraw.
        TagRow row;
        if (registry_.row(page * TAG_PAGE_ROWS + j, &row))
            v.setRow(j, row);
        else
            v.clearRow(j);
    }
}

void TagPager::next(int loggedIn) {
    const TagRegistry::Counters c = registry_.counters();
    const int32_t page = pageIndex(c);
    // With 24 records page 1 is the last: (1 + 1) * 12 >= 24.
    if ((page + 1) * TAG_PAGE_ROWS >= c.count) return;
    turned_ = Turned{c.emptied, page + 1};
    show(loggedIn);
}

void TagPager::prev(int loggedIn) {
    const TagRegistry::Counters c = registry_.counters();
    const int32_t page = pageIndex(c);
    if (page == 0) return;
    turned_ = Turned{c.emptied, page - 1};
    show(loggedIn);
}

bool TagPager::findAndTurn(uint32_t tagId, int32_t substation, int loggedIn, TagRow* row) {
    TagRow found;
    uint32_t emptied;
    if (!registry_.find(tagId, substation, &found, &emptied)) return false;
    // The count was read under the same lock as the row, so a later emptying voids this turn;
    // index 25 gives page 2.
    turned_ = Turned{emptied, found.index / TAG_PAGE_ROWS};
    if (row) *row = found;
    show(loggedIn);
    return true;
}

// Leaves the registry and the turned page untouched.
void TagPager::showEmpty() {
    TagView& v = view();
    v.setStatus(0, 0, 0);
    for (int j = 0; j < TAG_PAGE_ROWS; ++j) v.clearRow(j);
}
