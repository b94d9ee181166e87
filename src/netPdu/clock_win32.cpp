/*
 * Reads the local time from Windows, whose SYSTEMTIME already holds full years and 1-based months.
 */
#include <windows.h>

#include "netClock.h"

NetLocalTime netClockSystem() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return NetLocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}
