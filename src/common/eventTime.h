// An event's time (UTC, microseconds since 1970) as the diagnostics and the
// console tools' --trace lines show it, in local time.
#pragma once

#include <cstdint>
#include <string>

// "12:00:01.234" and "2024-05-06T12:00:01.234+08:00": timeUs placed
// utcOffsetMinutes east of UTC.
std::string eventTimeOfDay(int64_t timeUs, int utcOffsetMinutes);
std::string eventIsoTime(int64_t timeUs, int utcOffsetMinutes);

// Minutes local time is ahead of UTC at timeUs (0 where the C library knows
// no local time, as Windows before 1970).
int eventUtcOffsetAt(int64_t timeUs);
