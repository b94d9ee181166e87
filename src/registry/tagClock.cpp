#include "tagClock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

std::atomic<TagClockSource> clockSource{nullptr};

// Days since 1970-01-01 of a proleptic Gregorian date.
long daysFromCivil(long y, long m, long d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

long secondsOf(const std::tm& t) {
    return daysFromCivil(t.tm_year + 1900L, t.tm_mon + 1L, t.tm_mday) * 86400L + t.tm_hour * 3600L +
           t.tm_min * 60L + t.tm_sec;
}

}  // namespace

void tagClockSetSource(TagClockSource source) { clockSource = source; }

TagTime tagClockNow() {
    TagClockSource source = clockSource.load();
    return (source ? source : tagClockSystem)();
}

TagTime tagClockSystem() {
    // std::localtime and std::gmtime share static buffers; the receive thread
    // and the user-interface thread both stamp. One conversion per second is
    // enough, which keeps a flood of reports cheap. The second is read from
    // the system clock, not std::time: some C libraries (Wine's) look up the
    // time zone on every std::time call, which is dear once per report.
    static std::mutex lock;
    static std::time_t cachedAt = -1;
    static TagTime cached{};
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::lock_guard<std::mutex> g(lock);
    if (now == cachedAt) return cached;
    const std::tm* l = std::localtime(&now);
    if (l == nullptr) return TagTime{};
    const std::tm local = *l;
    const std::tm* u = std::gmtime(&now);
    if (u == nullptr) return TagTime{};
    const long offset = (secondsOf(local) - secondsOf(*u)) / 60;
    cached = TagTime{int16_t(local.tm_year + 1900),
                     uint8_t(local.tm_mon + 1),
                     uint8_t(local.tm_mday),
                     uint8_t(local.tm_hour),
                     uint8_t(local.tm_min),
                     uint8_t(local.tm_sec),
                     int16_t(offset)};
    cachedAt = now;
    return cached;
}

std::string tagTimeText(const TagTime& t) {
    if (t.year == 0) return std::string();
    const int off = t.utcOffsetMinutes < 0 ? -t.utcOffsetMinutes : t.utcOffsetMinutes;
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.utcOffsetMinutes < 0 ? '-' : '+', off / 60,
                  off % 60);
    return b;
}
