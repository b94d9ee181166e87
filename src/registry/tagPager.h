// One page of a registry's table on a view: the page index and the rows shown.
// A registry may have any number of pagers (the GUI's one page, a site
// showing any reader's table); the registry does not know them.
#pragma once

#include <atomic>
#include <cstdint>

#include "tagRecord.h"
#include "tagRegistry.h"
#include "tagView.h"

class TagPager {
  public:
    // view may be null (draws nothing) and must outlive its use.
    explicit constexpr TagPager(const TagRegistry& registry, TagView* view = nullptr)
        : registry_(registry), view_(view) {}
    TagPager(const TagPager&) = delete;
    TagPager& operator=(const TagPager&) = delete;

    // The view the redraws draw with from now on; null draws nothing.
    void setView(TagView* view);
    TagView& view() const;
    const TagRegistry& registry() const { return registry_; }

    // Page shown; 0 once the table has been emptied since it was turned. The
    // second reads it with counters just taken from the registry.
    int32_t pageIndex() const;
    int32_t pageIndex(const TagRegistry::Counters& c) const;

    // Redraws: the status line (given the link's logged-in flag, 1 or 0), then
    // rows 0..11. The view is called on the calling thread with no lock held.
    void show(int loggedIn);
    // Turn one page and redraw; nothing when there is no page that way.
    void next(int loggedIn);
    void prev(int loggedIn);
    // Turns to the page of the first record of tagId (of that substation, or
    // of any when substation < 0), redraws it and copies its row to *row (may
    // be null). False, page unchanged, when there is none.
    bool findAndTurn(uint32_t tagId, int32_t substation, int loggedIn, TagRow* row);
    // The empty page: status 0, 0, 0 and every row cleared.
    void showEmpty();

  private:
    // The page and the emptied count of the table it was turned in, one
    // value so any thread reads a pair written whole. Aligned to its size so
    // clang makes it lock-free too instead of calling into libatomic.
    struct alignas(8) Turned {
        uint32_t emptied;
        int32_t page;
    };
    const TagRegistry& registry_;
    std::atomic<TagView*> view_;  // null: draws nothing
    std::atomic<Turned> turned_{Turned{0, 0}};
};
