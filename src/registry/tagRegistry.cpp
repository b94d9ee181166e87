#include "tagRegistry.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

#include "tagClock.h"
#include "tagDistance.h"
#include "tagView.h"

namespace {

struct TagRegistry {
    std::mutex lock;
    TagRecord records[TAG_REGISTRY_SIZE];  // static storage, never reallocated
    int32_t count = 0;
    int32_t pageIndex = 0;
    int32_t offlineCount = 0;
    bool ageingOn = false;
    uint32_t emptied = 0;  // times the table was emptied, for watchers
    std::thread::id uiThread;
};

TagRegistry reg;
thread_local bool lockHeldHere = false;

// The registry lock, remembering per thread that it is held so that views can
// check they are never called under it.
class RegistryLock {
  public:
    RegistryLock() : guard_(reg.lock) { lockHeldHere = true; }
    ~RegistryLock() { lockHeldHere = false; }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

  private:
    std::lock_guard<std::mutex> guard_;
};

// Lock held.
void clearAll() {
    std::fill(std::begin(reg.records), std::end(reg.records), TagRecord{});
    reg.count = 0;
    reg.pageIndex = 0;
    reg.offlineCount = 0;
    ++reg.emptied;
}

// Lock held, index < count.
TagRow rowOf(int index) {
    const TagRecord& r = reg.records[index];
    TagRow row{};
    row.index = index;
    row.substation = r.substation;
    row.tagId = r.tagId;
    row.state = r.state;
    std::memcpy(row.extra, r.extra, sizeof row.extra);
    row.distanceCm = tagRecordDistance(r, &row.maxRssi);
    row.activeCount = r.activeCount;
    row.firstSeen = r.firstSeen;
    row.lastSeen = r.lastSeen;
    return row;
}

// Lock held. The first record whose tag id is not below tagId. The halving
// picks its half without a branch: report ids come in no order a branch
// predictor could learn, and a mispredicted step costs more than the compare.
TagRecord* firstNotBelow(uint32_t tagId) {
    TagRecord* base = reg.records;
    int n = reg.count;
    if (n == 0) return base;
    while (n > 1) {
        const int half = n / 2;
        base = base[half].tagId < tagId ? base + half : base;
        n -= half;
    }
    return base + (base->tagId < tagId);
}

// Lock held. Index of the first record of tagId (of that substation, or of
// any when substation < 0); -1 when there is none.
int indexOf(uint32_t tagId, int32_t substation) {
    TagRecord* const end = reg.records + reg.count;
    for (TagRecord* p = firstNotBelow(tagId); p != end && p->tagId == tagId; ++p) {
        if (substation < 0 || p->substation == substation) return static_cast<int>(p - reg.records);
    }
    return -1;
}

void bumpActive(TagRecord& r) {
    // A flooding peer must not overflow the counter.
    if (r.activeCount < INT32_MAX) ++r.activeCount;
}

}  // namespace

void tagRegistryInit() {
    RegistryLock g;
    clearAll();
    reg.ageingOn = false;
    reg.uiThread = std::this_thread::get_id();
}

void tagRegistryReset() {
    bool onUiThread;
    {
        RegistryLock g;
        clearAll();
        reg.ageingOn = true;
        onUiThread = std::this_thread::get_id() == reg.uiThread;
    }
    // From the receive thread the view is left alone; the next tick redraws.
    if (!onUiThread) return;
    tagViewSetStatus(0, 0, 0);
    for (int j = 0; j < TAG_PAGE_ROWS; ++j) tagViewClearRow(j);
}

void tagRegistryUpdate(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                       const uint8_t* extra, int extraLen) {
    const int n = extra == nullptr ? 0 : std::clamp(extraLen, 0, TAG_EXTRA_MAX);
    // Read before the lock: the clock seam may be slow or take its own lock.
    const TagTime now = tagClockNow();
    RegistryLock g;
    // Records are ordered by unsigned tag id, equal ids in order of arrival:
    // find the run of this id, then the substation within it.
    TagRecord* const end = reg.records + reg.count;
    TagRecord* p = firstNotBelow(tagId);
    for (; p != end && p->tagId == tagId; ++p) {
        TagRecord& r = *p;
        if (r.substation != substation) continue;
        r.state = state;
        r.rssi[r.rssiNext] = rssi;
        if (++r.rssiNext == TAG_RSSI_SLOTS) {
            r.rssiNext = 0;
            r.rssiPartial = 0;
        }
        bumpActive(r);
        r.ageing = TAG_AGEING_START;
        r.lastSeen = now;
        if (n != 0) std::memcpy(r.extra, extra, n);
        return;
    }
    if (reg.count == TAG_REGISTRY_SIZE) return;

    // A new record goes after the run of its id, so equal ids stay in order of
    // arrival; only strictly greater ones move up.
    std::copy_backward(p, end, end + 1);
    // The slot still holds a copy of the record moved up; start from zero so
    // that none of its extra bytes or samples show under the new tag.
    TagRecord& r = *p;
    r = TagRecord{};
    r.tagId = tagId;
    r.substation = substation;
    r.state = state;
    r.rssi[0] = rssi;
    r.rssiNext = 1;
    r.rssiPartial = 1;
    r.ageing = TAG_AGEING_START;
    r.onlineTicks = 0;
    r.activeCount = 1;
    r.firstSeen = now;
    r.lastSeen = now;
    if (n != 0) std::memcpy(r.extra, extra, n);
    ++reg.count;
}

void tagRegistryAge(int loggedIn) {
    {
        RegistryLock g;
        if (!reg.ageingOn) return;
        reg.offlineCount = 0;
        for (int i = 0; i < reg.count; ++i) {
            TagRecord& r = reg.records[i];
            if (r.ageing == 0) {
                r.onlineTicks = 0;
                r.rssiNext = 0;
                r.rssiPartial = 1;
                r.activeCount = 0;
                ++reg.offlineCount;
            } else {
                --r.ageing;
                ++r.onlineTicks;
            }
        }
    }
    tagRegistryShowPage(loggedIn);
}

void tagRegistryFreeze(int loggedIn) {
    {
        RegistryLock g;
        reg.ageingOn = false;
    }
    tagRegistryShowPage(loggedIn);
}

void tagRegistryNextPage(int loggedIn) {
    {
        RegistryLock g;
        if ((reg.pageIndex + 1) * TAG_PAGE_ROWS >= reg.count) return;
        ++reg.pageIndex;
    }
    tagRegistryShowPage(loggedIn);
}

void tagRegistryPrevPage(int loggedIn) {
    {
        RegistryLock g;
        if (reg.pageIndex == 0) return;
        --reg.pageIndex;
    }
    tagRegistryShowPage(loggedIn);
}

void tagRegistryShowPage(int loggedIn) {
    int32_t count, offline, page;
    {
        RegistryLock g;
        count = reg.count;
        offline = reg.offlineCount;
        page = reg.pageIndex;
    }
    tagViewSetStatus(loggedIn, count, offline);
    for (int j = 0; j < TAG_PAGE_ROWS; ++j) {
        const int i = page * TAG_PAGE_ROWS + j;
        TagRow row{};
        bool present;
        {
            // One short hold per row, so a report never waits for a redraw.
            RegistryLock g;
            present = i < reg.count;
            if (present) row = rowOf(i);
        }
        if (present)
            tagViewSetRow(j, row);
        else
            tagViewClearRow(j);
    }
}

int32_t tagRegistryDistance(int index, int32_t* maxRssi) {
    RegistryLock g;
    if (index < 0 || index >= reg.count) return TAG_DISTANCE_EXPIRED;
    return tagRecordDistance(reg.records[index], maxRssi);
}

TagRegistryCounters tagRegistryCounters() {
    RegistryLock g;
    return TagRegistryCounters{reg.count, reg.pageIndex, reg.offlineCount, reg.ageingOn};
}

bool tagRegistryRecord(int index, TagRecord* out) {
    RegistryLock g;
    if (index < 0 || index >= reg.count) return false;
    *out = reg.records[index];
    return true;
}

bool tagRegistryFind(uint32_t tagId, int32_t substation, TagRow* row) {
    RegistryLock g;
    const int index = indexOf(tagId, substation);
    if (index < 0) return false;
    *row = rowOf(index);
    return true;
}

bool tagRegistryFindAndTurn(uint32_t tagId, int32_t substation, int loggedIn, TagRow* row) {
    {
        RegistryLock g;
        const int index = indexOf(tagId, substation);
        if (index < 0) return false;
        reg.pageIndex = index / TAG_PAGE_ROWS;
        if (row) *row = rowOf(index);
    }
    tagRegistryShowPage(loggedIn);
    return true;
}

uint32_t tagRegistrySnapshot(std::vector<TagRow>& rows) {
    rows.clear();
    rows.reserve(TAG_REGISTRY_SIZE);  // no allocation under the lock
    RegistryLock g;
    for (int i = 0; i < reg.count; ++i) rows.push_back(rowOf(i));
    return reg.emptied;
}

bool tagRegistryLockHeld() { return lockHeldHere; }
