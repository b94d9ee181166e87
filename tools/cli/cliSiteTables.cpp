// A reader's table as the registry keeps one: records by substation and tag,
// aged each second, expired after TAG_AGEING_START seconds unheard, at most
// TAG_REGISTRY_SIZE of them.
#include "cliSiteTables.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "tagClock.h"
#include "tagDistance.h"

namespace {

// One lock covers the records and both counts, because update() and age() change what counts(),
// snapshot() and find() read. A table does not age until its first reset().
class ReaderTable final : public SiteTagTable {
  public:
    void reset() override {
        std::lock_guard<std::mutex> g(lock_);
        records_.clear();
        offline_ = 0;
        ageing_ = true;
        // snapshot() returns this count, so a caller can tell rows taken after a reset from those
        // taken before it.
        ++emptied_;
    }
    void update(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                const uint8_t* extra, int extraLen) override {
        // Null extra or a negative length gives 0, which skips the copy below and leaves the
        // record's earlier bytes in place.
        const int n = extra == nullptr ? 0 : std::clamp(extraLen, 0, TAG_EXTRA_MAX);
        const TagTime now = tagClockNow();
        std::lock_guard<std::mutex> g(lock_);
        auto at = records_.find({tagId, substation});
        if (at == records_.end()) {
            // A full table ignores a new pair but still updates those it holds. Expired records
            // keep their place until reset().
            if (records_.size() == size_t(TAG_REGISTRY_SIZE)) return;
            TagRecord r{};
            r.tagId = tagId;
            r.substation = substation;
            r.rssiPartial = 1;
            r.firstSeen = now;
            at = records_.emplace(std::make_pair(tagId, substation), r).first;
        } else if (at->second.ageing == 0 && offline_ > 0) {
            // An expired tag is heard again. age() recounts from zero, so this adjusts the figure
            // until the next pass; the test above keeps it from going negative for a record whose
            // ageing has just run out and is not counted yet.
            --offline_;
        }
        TagRecord& r = at->second;
        r.state = state;
        r.rssi[r.rssiNext] = rssi;
        // The slots form a ring: rssiPartial stays 1 until the first wrap, when the last slot has
        // been filled.
        if (++r.rssiNext == TAG_RSSI_SLOTS) {
            r.rssiNext = 0;
            r.rssiPartial = 0;
        }
        if (r.activeCount < INT32_MAX) ++r.activeCount;
        r.ageing = TAG_AGEING_START;
        r.lastSeen = now;
        if (n != 0) std::memcpy(r.extra, extra, size_t(n));
    }
    void age() override {
        std::lock_guard<std::mutex> g(lock_);
        if (!ageing_) return;
        offline_ = 0;
        for (auto& [key, r] : records_) {
            // With ageing at 1, this pass lowers it to 0 and the next one counts the record
            // offline and restarts its signal history, keeping firstSeen.
            if (r.ageing == 0) {
                r.onlineTicks = 0;
                r.rssiNext = 0;
                r.rssiPartial = 1;
                r.activeCount = 0;
                ++offline_;
            } else {
                --r.ageing;
                ++r.onlineTicks;
            }
        }
    }
    Counts counts() const override {
        std::lock_guard<std::mutex> g(lock_);
        Counts c;
        c.count = int32_t(records_.size());
        c.offline = offline_;
        return c;
    }
    uint32_t snapshot(std::vector<TagRow>& rows) const override {
        std::lock_guard<std::mutex> g(lock_);
        rows.clear();
        for (const auto& [key, r] : records_) rows.push_back(rowOf(r, int32_t(rows.size())));
        return emptied_;
    }
    // Walks the map instead of looking the key up, because the row needs the same index snapshot()
    // gives it. A negative substation matches the tag's lowest one; *row is untouched on false.
    bool find(uint32_t tagId, int32_t substation, TagRow* row) const override {
        std::lock_guard<std::mutex> g(lock_);
        int32_t i = 0;
        for (const auto& [key, r] : records_) {
            if (r.tagId == tagId && (substation < 0 || r.substation == substation)) {
                *row = rowOf(r, i);
                return true;
            }
            ++i;
        }
        return false;
    }

  private:
    static TagRow rowOf(const TagRecord& r, int32_t index) {
        TagRow row{};
        row.index = index;
        row.substation = r.substation;
        row.tagId = r.tagId;
        row.state = r.state;
        std::memcpy(row.extra, r.extra, sizeof row.extra);
        row.maxRssi = 0;
        row.distanceCm = tagRecordDistance(r, &row.maxRssi);
        row.activeCount = r.activeCount;
        row.firstSeen = r.firstSeen;
        row.lastSeen = r.lastSeen;
        return row;
    }

    mutable std::mutex lock_;
    // In table order: by tag id, then substation.
    std::map<std::pair<uint32_t, int32_t>, TagRecord> records_;
    int32_t offline_ = 0;
    bool ageing_ = false;
    uint32_t emptied_ = 0;
};

}  // namespace

SiteTagTableMaker cliSiteTables() {
    return [] { return std::make_unique<ReaderTable>(); };
}
