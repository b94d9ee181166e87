#include <time.h>

#include "cpuTime.h"

namespace {
double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
}  // namespace

double cpuProcessSeconds() { return seconds(CLOCK_PROCESS_CPUTIME_ID); }
double cpuThreadSeconds() { return seconds(CLOCK_THREAD_CPUTIME_ID); }
