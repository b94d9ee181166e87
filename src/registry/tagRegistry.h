// A reader's tag registry: up to 1000 records ordered by tag id, fed by the
// receive thread, aged by the user-interface thread. It never draws: a
// TagPager shows a page of it through a view.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "tagRecord.h"

class TagRegistry {
  public:
    // Empty, ageing off.
    TagRegistry() = default;
    TagRegistry(const TagRegistry&) = delete;
    TagRegistry& operator=(const TagRegistry&) = delete;

    // Empty, ageing off (init) or on (reset: a reader logged in, a Start).
    void init();
    void reset();
    // One tag report; extraLen is 0..7 (more is cut to 7). Cut here, inline,
    // so the report reaches store() in registers.
    void update(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                const uint8_t* extra, int extraLen) {
        const int n = extra == nullptr ? 0 : extraLen < 0 ? 0 : extraLen;
        store(tagId, substation,
              Sample{state, rssi, uint8_t(n < TAG_EXTRA_MAX ? n : TAG_EXTRA_MAX), 0}, extra);
    }
    // One-second tick: counts records down. False, nothing changed, while
    // ageing is off.
    bool age();
    // Ageing off; records stay.
    void freeze();

    // Read-outs, each taken under the lock.
    struct Counters {
        int32_t count;
        int32_t offlineCount;
        bool ageingOn;
        uint32_t emptied;  // times the table was emptied (init, reset)
    };
    Counters counters() const;
    // Distance of record index in cm, or TAG_DISTANCE_EXPIRED when it has
    // expired or does not exist (then *maxRssi is untouched).
    int32_t distance(int index, int32_t* maxRssi) const;
    // Copy of record index, or its row; false when there is none.
    bool record(int index, TagRecord* out) const;
    bool row(int index, TagRow* out) const;
    // The row of the first record of tagId (of that substation, or of any when
    // substation < 0); false when there is none. *emptied (may be null) gets
    // the emptied count read with it.
    bool find(uint32_t tagId, int32_t substation, TagRow* row, uint32_t* emptied = nullptr) const;
    // Every record in use as a row, in table order; returns the emptied count
    // read with them: a change tells a watcher that these rows are a new table's.
    uint32_t snapshot(std::vector<TagRow>& rows) const;

    // True while the calling thread holds this registry's lock; any
    // registry's (for checks in views).
    bool lockHeldHere() const;
    static bool anyLockHeldHere();

  private:
    // A report's small fields in one register: a caller holding the report's
    // six arguments (tagRegistryUpdate) then passes them on without a stack
    // argument, a tail call that keeps the default registry as fast as before.
    struct Sample {
        uint8_t state;
        int8_t rssi;
        uint8_t extraLen;  // 0..7
        uint8_t unused;
    };
    void store(uint32_t tagId, int32_t substation, Sample s, const uint8_t* extra);
    class Lock;
    void clearAll();
    TagRow rowOf(int index) const;
    int indexOf(uint32_t tagId, int32_t substation) const;

    mutable std::mutex lock_;
    TagRecord records_[TAG_REGISTRY_SIZE]{};  // in the object, never reallocated
    int32_t count_ = 0;
    int32_t offlineCount_ = 0;
    bool ageingOn_ = false;
    uint32_t emptied_ = 0;
};

// The names the tools use: one default registry and its page (see
// tagPager.h), drawn through the view tagViewInstall installs.

// Empty, ageing off. The calling thread becomes the user-interface thread; call
// it before any other thread touches the registry.
void tagRegistryInit();
// Empty, ageing on. Redraws the empty page only on the user-interface thread.
void tagRegistryReset();
// One tag report; extraLen is 0..7 (more is cut to 7).
void tagRegistryUpdate(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                       const uint8_t* extra, int extraLen);
// The calls that redraw the page are given the link's logged-in flag (1 or 0)
// for its status line by whoever redraws; the registry never reads the link.

// One-second tick: counts records down and redraws the page.
void tagRegistryAge(int loggedIn);
// Ageing off; records and paging stay.
void tagRegistryFreeze(int loggedIn);
void tagRegistryNextPage(int loggedIn);
void tagRegistryPrevPage(int loggedIn);
void tagRegistryShowPage(int loggedIn);
// Distance of record index in cm, or TAG_DISTANCE_EXPIRED when it has expired
// or does not exist (then *maxRssi is untouched). Takes the lock.
int32_t tagRegistryDistance(int index, int32_t* maxRssi);

// Read-outs for front ends and tests, each taken under the lock.
struct TagRegistryCounters {
    int32_t count;
    int32_t pageIndex;
    int32_t offlineCount;
    bool ageingOn;
};
TagRegistryCounters tagRegistryCounters();
// Copy of record index; false when there is none.
bool tagRegistryRecord(int index, TagRecord* out);
// Copies the row of the first record of tagId (of that substation, or of any
// when substation < 0) to *row; false when there is none. One record's work,
// for windows that follow one tag every second.
bool tagRegistryFind(uint32_t tagId, int32_t substation, TagRow* row);
// Finds the first record of tagId (of that substation, or of any when
// substation < 0), turns the table to its page, redraws it and copies its row
// to *row (may be null). False, page unchanged, when there is none.
bool tagRegistryFindAndTurn(uint32_t tagId, int32_t substation, int loggedIn, TagRow* row);
// Every record in use as a row, in table order. Returns how many times the
// table has been emptied (init, reset), read with the rows: a change tells a
// watcher that these rows are a new table's.
uint32_t tagRegistrySnapshot(std::vector<TagRow>& rows);
// True while the calling thread holds the registry lock (for checks in views).
bool tagRegistryLockHeld();
