/*
 * Adds the process's kernel and user times; FILETIME counts 100 ns units, hence the division by
 * 1e7. A failed query gives 0.
 */
#include <windows.h>

#include <cstdint>

#include "processCpu.h"

double processCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& t) {
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}
