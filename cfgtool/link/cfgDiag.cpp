/*
 * Hands link events to one installed sink and supplies their time and printable names. Sink and
 * clock are atomic pointers, so they can be swapped while other threads tell events.
 */
#include "cfgDiag.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "cfgFrame.h"

namespace {

// The pointer alone is kept, so a sink must outlive its installation.
std::atomic<const CfgDiagSink*> installed{nullptr};
std::atomic<CfgDiagClock> clockSource{nullptr};

const char* const kKindNames[CFG_DIAG_KIND_COUNT] = {
    "sent",        "received",    "late reply",       "crc",         "dropped",
    "short reply", "port opened", "port open failed", "port closed",
};

}  // namespace

void cfgDiagInstall(const CfgDiagSink* sink) { installed = sink; }

const CfgDiagSink* cfgDiagInstalled() { return installed.load(); }

// Just a cheap hint whether to prepare an event; cfgDiagTell loads the sink again.
bool cfgDiagOn() { return installed.load(std::memory_order_relaxed) != nullptr; }

void cfgDiagTell(const CfgDiagEvent& e) {
    // Loaded once, so a swap cannot make it null between check and call.
    const CfgDiagSink* s = installed.load();
    if (s && s->event) s->event(e);
}

const char* cfgDiagTypeName(uint8_t type) {
    switch (type) {
        case CFG_GET_INFO:
            return "CFG_GET_INFO";
        case CFG_INFO:
            return "CFG_INFO";
        case CFG_SET:
            return "CFG_SET";
        case CFG_SET_ACK:
            return "CFG_SET_ACK";
        default:
            break;
    }
    // The next unnamed code on the same thread overwrites this text.
    static thread_local char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", type);
    return hex;
}

const char* cfgDiagKindName(CfgDiagKind k) {
    const int i = int(k);
    return i >= 0 && i < CFG_DIAG_KIND_COUNT ? kKindNames[i] : "?";
}

void cfgDiagSetClock(CfgDiagClock clock) { clockSource = clock; }

int64_t cfgDiagNow() {
    if (CfgDiagClock c = clockSource.load()) return c();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
