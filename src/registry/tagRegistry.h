// The process-wide tag registry: up to 1000 records ordered by tag id, fed by
// the receive thread, aged and paged by the user-interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "tagRecord.h"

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
