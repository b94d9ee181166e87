#include "tagDistance.h"

#include <cmath>

int32_t tagDistanceCm(int8_t strongestRssi) {
    const int32_t s = strongestRssi;
    if (s >= -8) return 0;
    const int32_t d = -s;
    if (s >= -20) return (d * 40 - 320) / 12;
    // The exponent is single precision on purpose: the shown values depend on
    // it (-109 dB gives 144544, not the 144543 of a double exponent).
    const float e = static_cast<float>(d - 30) / 25.0f;
    return static_cast<int32_t>(100.0 * std::pow(10.0, static_cast<double>(e)));
}

int32_t tagRecordDistance(const TagRecord& r, int32_t* maxRssi) {
    if (r.ageing == 0) return TAG_DISTANCE_EXPIRED;
    const int used = r.rssiPartial ? r.rssiNext : TAG_RSSI_SLOTS;
    int8_t s = r.rssi[0];
    for (int i = 1; i < used; ++i)
        if (r.rssi[i] > s) s = r.rssi[i];
    if (maxRssi) *maxRssi = s;
    return tagDistanceCm(s);
}
