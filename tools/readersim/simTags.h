// The tag population a simulated reader reports: tags spread over the
// substations, RSSI that wanders, some with low battery or extra data, some
// falling silent for a while and coming back.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

struct SimTag {
    uint32_t tagId;
    uint8_t substation;
    int rssi;  // dB, negative
    bool lowBattery;
    int extraLen;   // 0..7
    int silentFor;  // reports to skip before this tag speaks again
};

struct SimTagReport {
    uint32_t tagId;
    uint8_t substation;
    uint8_t state;
    uint8_t extra[7];
    int8_t rssi;
};

class SimTagPopulation {
  public:
    SimTagPopulation(int tags, int substations, uint32_t firstTagId, unsigned randomStart);
    // The next report in turn; false when no tag is due (all are silent).
    bool next(SimTagReport* out);
    size_t size() const { return tags_.size(); }

  private:
    std::vector<SimTag> tags_;
    size_t turn_ = 0;
    std::mt19937 gen_;
};
