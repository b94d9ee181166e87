/*
 * Takes the local time from a replaceable source, loaded once per call, or from netClockSystem.
 */
#include "netClock.h"

#include <atomic>

namespace {
std::atomic<NetClockSource> clockSource{nullptr};
}

void netClockSetSource(NetClockSource source) { clockSource = source; }

NetLocalTime netClockNow() {
    NetClockSource source = clockSource.load();
    return (source ? source : netClockSystem)();
}
