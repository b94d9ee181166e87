// One tag record of the registry and the snapshot of it that reaches the view.
#pragma once

#include <cstdint>

constexpr int TAG_REGISTRY_SIZE = 1000;
constexpr int TAG_PAGE_ROWS = 12;
constexpr int TAG_RSSI_SLOTS = 3;
constexpr int TAG_EXTRA_MAX = 7;
constexpr int32_t TAG_AGEING_START = 30;
constexpr int32_t TAG_DISTANCE_EXPIRED = 0xFFFF;

// Wall-clock local time and its offset east of UTC; year 0: never set.
struct TagTime {
    int16_t year;
    uint8_t month, day, hour, minute, second;
    int16_t utcOffsetMinutes;
};

struct TagRecord {
    uint32_t tagId;
    int32_t substation;
    uint8_t state;  // bit 0 low battery, bits 5..7 extra length
    int8_t rssi[TAG_RSSI_SLOTS];
    uint8_t rssiNext;     // slot the next report writes
    uint8_t rssiPartial;  // 1 until the ring has wrapped
    uint8_t extra[TAG_EXTRA_MAX];
    int32_t onlineTicks;
    int32_t ageing;  // seconds left; 0 = expired
    int32_t activeCount;
    TagTime firstSeen;  // the first report; kept through expiry
    TagTime lastSeen;   // the latest report
};

struct TagRow {
    int32_t index;
    int32_t substation;
    uint32_t tagId;
    uint8_t state;
    uint8_t extra[TAG_EXTRA_MAX];
    int32_t maxRssi;     // meaningless when expired
    int32_t distanceCm;  // TAG_DISTANCE_EXPIRED when expired
    int32_t activeCount;
    TagTime firstSeen;
    TagTime lastSeen;
};
