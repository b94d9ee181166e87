// What the configuration link tells the operator: frames sent and received
// with their bytes, CRC failures, dropped fragments, replies nobody waited
// for, and the port opened and closed. A sink installed at run time receives
// them (the diagnostics window, sorvanta-cli --trace, captures, tests); with
// none installed nothing is copied.
#pragma once

#include <cstddef>
#include <cstdint>

enum class CfgDiagKind : uint8_t {
    Sent,       // a frame written to the port
    Received,   // a whole frame with a good CRC, handled
    LateReply,  // a good reply that came when no reply was awaited
    BadCrc,     // a whole frame whose CRC does not match, dropped
    Dropped,    // bytes thrown away: an idle fragment, a wrong magic, an impossible length
    ShortInfo,  // a good CFG_INFO too short to carry the reader kind, dropped
    PortOpened,
    PortOpenFailed,
    PortClosed,
};
constexpr int CFG_DIAG_KIND_COUNT = int(CfgDiagKind::PortClosed) + 1;

// Pointers are valid during the sink call only.
struct CfgDiagEvent {
    int64_t timeUs;  // wall clock, microseconds since 1970-01-01 UTC
    CfgDiagKind kind;
    const char* port;      // the port's name ("COM3", or a device path); "" when unknown
    const uint8_t* bytes;  // the frame or the dropped bytes; nullptr for port events
    size_t len;
    uint8_t type;  // bytes[5] of a frame, else 0
};

struct CfgDiagSink {
    void (*event)(const CfgDiagEvent& e);
};

// The sink told from now on (nullptr: none). Called on the frame thread, the
// read thread's side of the port, and the thread that writes; it must not
// wait on the user interface.
void cfgDiagInstall(const CfgDiagSink* sink);
bool cfgDiagOn();
// The sink installed now (nullptr: none), so a sink can pass events on to it.
const CfgDiagSink* cfgDiagInstalled();
void cfgDiagTell(const CfgDiagEvent& e);
// "CFG_INFO" etc.; the code in hex when it names none.
const char* cfgDiagTypeName(uint8_t type);
const char* cfgDiagKindName(CfgDiagKind k);
// Microseconds since 1970 UTC; tests fix the clock.
int64_t cfgDiagNow();
using CfgDiagClock = int64_t (*)();
void cfgDiagSetClock(CfgDiagClock clock);
