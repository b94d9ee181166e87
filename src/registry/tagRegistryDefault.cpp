// The names the tools use, over one default registry and its one page; no
// other file names them.
#include <atomic>
#include <thread>

#include "tagPager.h"
#include "tagRegistry.h"
#include "tagView.h"

namespace {

// Defined before the pager that is built from it: objects at namespace scope in one source file
// are constructed in order of definition and destroyed in reverse, so the registry exists first
// and goes last.
TagRegistry defaultRegistry;
TagPager defaultPager(defaultRegistry);
// Set by tagRegistryInit; a reset from any other thread leaves the view alone.
std::atomic<std::thread::id> uiThread{};

}  // namespace

void tagRegistryInit() {
    defaultRegistry.init();
    uiThread = std::this_thread::get_id();
}

// Until tagRegistryInit has run, uiThread holds the default id, which equals no running thread's,
// so a reset before that empties the table without drawing.
void tagRegistryReset() {
    defaultRegistry.reset();
    // From the receive thread the view is left alone; the next tick redraws.
    if (std::this_thread::get_id() == uiThread.load()) defaultPager.showEmpty();
}

void tagRegistryUpdate(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                       const uint8_t* extra, int extraLen) {
    defaultRegistry.update(tagId, substation, state, rssi, extra, extraLen);
}

// After a freeze age() returns false, so ticks stop redrawing and the page stays as it was last
// drawn.
void tagRegistryAge(int loggedIn) {
    if (defaultRegistry.age()) defaultPager.show(loggedIn);
}

// Ageing stops before the redraw, so the page drawn here is not overtaken by a further countdown.
void tagRegistryFreeze(int loggedIn) {
    defaultRegistry.freeze();
    defaultPager.show(loggedIn);
}

void tagRegistryNextPage(int loggedIn) { defaultPager.next(loggedIn); }
void tagRegistryPrevPage(int loggedIn) { defaultPager.prev(loggedIn); }
void tagRegistryShowPage(int loggedIn) { defaultPager.show(loggedIn); }

int32_t tagRegistryDistance(int index, int32_t* maxRssi) {
    return defaultRegistry.distance(index, maxRssi);
}

// The page index is worked out from the same copy c that gives the counts, so both come from one
// locked read.
TagRegistryCounters tagRegistryCounters() {
    const TagRegistry::Counters c = defaultRegistry.counters();
    return TagRegistryCounters{c.count, defaultPager.pageIndex(c), c.offlineCount, c.ageingOn};
}

bool tagRegistryRecord(int index, TagRecord* out) { return defaultRegistry.record(index, out); }

bool tagRegistryFind(uint32_t tagId, int32_t substation, TagRow* row) {
    return defaultRegistry.find(tagId, substation, row);
}

bool tagRegistryFindAndTurn(uint32_t tagId, int32_t substation, int loggedIn, TagRow* row) {
    return defaultPager.findAndTurn(tagId, substation, loggedIn, row);
}

uint32_t tagRegistrySnapshot(std::vector<TagRow>& rows) { return defaultRegistry.snapshot(rows); }

bool tagRegistryLockHeld() { return defaultRegistry.lockHeldHere(); }

void tagViewInstall(TagView* view) { defaultPager.setView(view); }

// These three go to whichever view is installed at the time of the call.
void tagViewSetStatus(int loggedIn, int total, int offline) {
    defaultPager.view().setStatus(loggedIn, total, offline);
}
void tagViewSetRow(int row, const TagRow& r) { defaultPager.view().setRow(row, r); }
void tagViewClearRow(int row) { defaultPager.view().clearRow(row); }
