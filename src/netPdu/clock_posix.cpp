/*
 * Reads the local time through localtime_r, shifting tm's 1900-based year and 0-based month.
 */
#include <time.h>

#include "netClock.h"

NetLocalTime netClockSystem() {
    time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    return NetLocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}
