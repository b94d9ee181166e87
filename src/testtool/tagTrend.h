// One tag's signal over the last two minutes for the trend window: one sample
// a second in a ring, and the figures shown beside the chart.
#pragma once

#include <cstdint>

#include "tagRecord.h"

constexpr int TAG_TREND_SAMPLES = 120;

struct TagTrendSample {
    bool online;
    int32_t rssi;        // the table's strongest of the latest reports; online only
    int32_t distanceCm;  // online only
};

struct TagTrendFigures {
    bool online;                     // the latest sample
    int32_t currentRssi, currentCm;  // the latest online sample
    int32_t strongest, weakest;      // over the online samples held
    int32_t farthestCm;              // for the chart's scale
};

// A chart scale that reads at a glance: a step of 1, 2 or 5 times a power of
// ten, and top the first multiple of it at or above the largest value, at
// most maxSteps steps up from 0. A largest value below 1 counts as 1.
struct TagTrendScale {
    int64_t top;
    int64_t step;
};
TagTrendScale tagTrendScale(int32_t largest, int maxSteps);

class TagTrend {
  public:
    // This second's row of the tag; null when the registry has no such record
    // (a new Start empties it): offline.
    void add(const TagRow* row);
    int size() const { return size_; }
    // Sample i, 0 the oldest held.
    const TagTrendSample& at(int i) const;
    // False while no online sample is held (then *f is untouched).
    bool figures(TagTrendFigures* f) const;
    // The tag's latest report as the registry last told it; year 0: never.
    const TagTime& lastHeard() const { return lastHeard_; }

  private:
    TagTrendSample ring_[TAG_TREND_SAMPLES] = {};
    int next_ = 0;
    int size_ = 0;
    TagTime lastHeard_ = {};
};
