#include "tagTrend.h"

#include <algorithm>

TagTrendScale tagTrendScale(int32_t largest, int maxSteps) {
    const int64_t most = largest < 1 ? 1 : largest;
    if (maxSteps < 1) maxSteps = 1;
    // The smallest round step with which maxSteps steps reach largest.
    int64_t step = 1;
    for (int64_t power = 1;; power *= 10) {
        const int64_t* found = nullptr;
        const int64_t choices[] = {power, 2 * power, 5 * power};
        for (const int64_t& c : choices) {
            if (c * maxSteps >= most) {
                found = &c;
                break;
            }
        }
        if (found) {
            step = *found;
            break;
        }
    }
    return {(most + step - 1) / step * step, step};
}

void TagTrend::add(const TagRow* row) {
    TagTrendSample s{};
    if (row) {
        s.online = row->distanceCm != TAG_DISTANCE_EXPIRED;
        if (s.online) {
            s.rssi = row->maxRssi;
            s.distanceCm = row->distanceCm;
        }
        if (row->lastSeen.year != 0) lastHeard_ = row->lastSeen;
    }
    ring_[next_] = s;
    next_ = (next_ + 1) % TAG_TREND_SAMPLES;
    if (size_ < TAG_TREND_SAMPLES) ++size_;
}

const TagTrendSample& TagTrend::at(int i) const {
    // In a full ring the slot due to be overwritten is the oldest. After 121 samples next_ is 1,
    // so at(0) reads slot 1 and at(119) slot 0.
    const int oldest = size_ < TAG_TREND_SAMPLES ? 0 : next_;
    return ring_[(oldest + i) % TAG_TREND_SAMPLES];
}

bool TagTrend::figures(TagTrendFigures* f) const {
    bool any = false;
    TagTrendFigures out{};
    for (int i = 0; i < size_; ++i) {
        const TagTrendSample& s = at(i);
        if (!s.online) continue;
        if (!any) {
            out.strongest = out.weakest = s.rssi;
            out.farthestCm = s.distanceCm;
        }
        any = true;
        out.currentRssi = s.rssi;
        out.currentCm = s.distanceCm;
        out.strongest = std::max(out.strongest, s.rssi);
        out.weakest = std::min(out.weakest, s.rssi);
        out.farthestCm = std::max(out.farthestCm, s.distanceCm);
    }
    if (!any) return false;
    out.online = at(size_ - 1).online;
    *f = out;
    return true;
}
