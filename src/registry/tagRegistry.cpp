#include "tagRegistry.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "tagClock.h"
#include "tagDistance.h"

namespace {

// The registry whose lock the calling thread holds; a thread holds at most one.
thread_local const TagRegistry* heldHere = nullptr;

// The first of the n records from base whose tag id is not below tagId. The
// halving picks its half without a branch: report ids come in no order a branch
// predictor could learn, and a mispredicted step costs more than the compare.
// Record is TagRecord or const TagRecord.
template <class Record>
Record* firstNotBelow(Record* base, int n, uint32_t tagId) {
    if (n == 0) return base;
    while (n > 1) {
        const int half = n / 2;
        base = base[half].tagId < tagId ? base + half : base;
        n -= half;
    }
    return base + (base->tagId < tagId);
}

void bumpActive(TagRecord& r) {
    // A flooding peer must not overflow the counter.
    if (r.activeCount < INT32_MAX) ++r.activeCount;
}

}  // namespace

// The registry lock, remembering per thread that it is held so that views can
// check they are never called under it.
class TagRegistry::Lock {
  public:
    explicit Lock(const TagRegistry& r) : guard_(r.lock_) { heldHere = &r; }
    ~Lock() { heldHere = nullptr; }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    std::lock_guard<std::mutex> guard_;
};

// Lock held. Records past count_ are never written (a new record is made
// whole where it lands), so they are zero still: only those in use are cleared.
void TagRegistry::clearAll() {
    std::fill(records_, records_ + count_, TagRecord{});
    count_ = 0;
    offlineCount_ = 0;
    ++emptied_;
}

// Lock held, index < count.
TagRow TagRegistry::rowOf(int index) const {
    const TagRecord& r = records_[index];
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

// Lock held. Index of the first record of tagId (of that substation, or of
// any when substation < 0); -1 when there is none.
int TagRegistry::indexOf(uint32_t tagId, int32_t substation) const {
    const TagRecord* const end = records_ + count_;
    for (const TagRecord* p = firstNotBelow(records_, count_, tagId); p != end && p->tagId == tagId;
         ++p) {
        if (substation < 0 || p->substation == substation) return static_cast<int>(p - records_);
    }
    return -1;
}

void TagRegistry::init() {
    Lock g(*this);
    clearAll();
    ageingOn_ = false;
}

void TagRegistry::reset() {
    Lock g(*this);
    clearAll();
    ageingOn_ = true;
}

void TagRegistry::store(uint32_t tagId, int32_t substation, Sample s, const uint8_t* extra) {
    const uint8_t state = s.state;
    const int8_t rssi = s.rssi;
    const int n = s.extraLen;
    // Read before the lock: the clock seam may be slow or take its own lock.
    const TagTime now = tagClockNow();
    Lock g(*this);
    // Records are ordered by unsigned tag id, equal ids in order of arrival:
    // find the run of this id, then the substation within it.
    TagRecord* const end = records_ + count_;
    TagRecord* p = firstNotBelow(records_, count_, tagId);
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
    if (count_ == TAG_REGISTRY_SIZE) return;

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
    ++count_;
}

bool TagRegistry::age() {
    Lock g(*this);
    if (!ageingOn_) return false;
    offlineCount_ = 0;
    for (int i = 0; i < count_; ++i) {
        TagRecord& r = records_[i];
        if (r.ageing == 0) {
            r.onlineTicks = 0;
            r.rssiNext = 0;
            r.rssiPartial = 1;
            r.activeCount = 0;
            ++offlineCount_;
        } else {
            --r.ageing;
            ++r.onlineTicks;
        }
    }
    return true;
}

void TagRegistry::freeze() {
    Lock g(*this);
    ageingOn_ = false;
}

TagRegistry::Counters TagRegistry::counters() const {
    Lock g(*this);
    return Counters{count_, offlineCount_, ageingOn_, emptied_};
}

int32_t TagRegistry::distance(int index, int32_t* maxRssi) const {
    Lock g(*this);
    if (index < 0 || index >= count_) return TAG_DISTANCE_EXPIRED;
    return tagRecordDistance(records_[index], maxRssi);
}

bool TagRegistry::record(int index, TagRecord* out) const {
    Lock g(*this);
    if (index < 0 || index >= count_) return false;
    *out = records_[index];
    return true;
}

bool TagRegistry::row(int index, TagRow* out) const {
    Lock g(*this);
    if (index < 0 || index >= count_) return false;
    *out = rowOf(index);
    return true;
}

bool TagRegistry::find(uint32_t tagId, int32_t substation, TagRow* row, uint32_t* emptied) const {
    Lock g(*this);
    const int index = indexOf(tagId, substation);
    if (index < 0) return false;
    *row = rowOf(index);
    if (emptied) *emptied = emptied_;
    return true;
}

uint32_t TagRegistry::snapshot(std::vector<TagRow>& rows) const {
    rows.clear();
    rows.reserve(TAG_REGISTRY_SIZE);  // no allocation under the lock
    Lock g(*this);
    for (int i = 0; i < count_; ++i) rows.push_back(rowOf(i));
    return emptied_;
}

bool TagRegistry::lockHeldHere() const { return heldHere == this; }

bool TagRegistry::anyLockHeldHere() { return heldHere != nullptr; }
