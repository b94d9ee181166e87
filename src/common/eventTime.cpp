/*
 * Splits a microsecond UTC count into date and clock fields for two text forms, one with the time
 * of day alone and one with date and offset. Both formatters take the offset from the caller and
 * use plain integer arithmetic, so they share no state. Only the offset lookup asks the C library
 * for the time zone, under a lock.
 */
#include "eventTime.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

struct LocalTime {
    int64_t year;
    int month, day, hour, minute, second, milli;
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
LocalTime localOf(int64_t timeUs, int utcOffsetMinutes) {
    const int64_t ms = timeUs / 1000 + int64_t(utcOffsetMinutes) * 60000;
    int64_t days = ms / 86400000;
    int64_t inDay = ms % 86400000;
    // Division truncates toward zero, so a negative time leaves a negative remainder. For ms = -1,
    // days 0 and inDay -1 become -1 and 86399999: 23:59:59.999 on the day before.
    if (inDay < 0) {
        inDay += 86400000;
        --days;
    }
    // Counts days from 0000-03-01, so a leap day ends its year. 1970-01-01 gives era 4, yoe 369,
    // doy 306 and mp 10, hence day 1, month 1, year 1970.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    LocalTime t;
    t.day = int(doy - (153 * mp + 2) / 5 + 1);
    t.month = int(mp < 10 ? mp + 3 : mp - 9);
    t.year = yoe + era * 400 + (t.month <= 2 ? 1 : 0);
    t.hour = int(inDay / 3600000);
    t.minute = int(inDay / 60000 % 60);
    t.second = int(inDay / 1000 % 60);
    t.milli = int(inDay % 1000);
    return t;
}

}  // namespace

std::string eventTimeOfDay(int64_t timeUs, int utcOffsetMinutes) {
    const LocalTime t = localOf(timeUs, utcOffsetMinutes);
    char b[16];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.milli);
    return b;
}

std::string eventIsoTime(int64_t timeUs, int utcOffsetMinutes) {
    const LocalTime t = localOf(timeUs, utcOffsetMinutes);
    const int off = utcOffsetMinutes < 0 ? -utcOffsetMinutes : utcOffsetMinutes;
    char b[48];
    std::snprintf(b, sizeof b, "%04lld-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d",
                  static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second,
                  t.milli, utcOffsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    return b;
}

int eventUtcOffsetAt(int64_t timeUs) {
    // std::localtime and std::gmtime share static buffers; several threads stamp.
    static std::mutex lock;
    const std::time_t t = std::time_t(timeUs / 1000000);
    std::lock_guard<std::mutex> hold(lock);
    const std::tm* l = std::localtime(&t);
    if (l == nullptr) return 0;
    // Copied because gmtime may reuse the buffer localtime returned.
    const std::tm local = *l;
    const std::tm* u = std::gmtime(&t);
    if (u == nullptr) return 0;
    // The two are never more than a day apart.
    int days = local.tm_yday - u->tm_yday;
    // Local December 31 against UTC January 1 gives 364, meaning one day behind.
    if (days > 1) days = -1;  // the year turned between them
    if (days < -1) days = 1;
    const long seconds = days * 86400L + (local.tm_hour - u->tm_hour) * 3600L +
                         (local.tm_min - u->tm_min) * 60L + (local.tm_sec - u->tm_sec);
    return int(seconds / 60);
}
