// What a link tells the operator: every datagram in and out with its fate,
// and the trace texts. Observers added to the link at run time (the
// diagnostics window, harlowen-cli --trace, captures, tests) receive them;
// with none nothing is formatted or copied, so the receive path costs what it did.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netTypes.h"

enum class NetDiagDir : uint8_t { In, Out };

// A datagram's fate. Sent frames are Sent; received ones one of the rest.
enum class NetVerdict : uint8_t {
    Sent,
    Accepted,
    // the frame checks, in their order
    TooShort,   // fewer than the 10 header bytes
    BadMagic,   // not "QKRF"
    BadLength,  // length field and datagram size differ
    BadCrc,
    BadType,  // a type this role does not take
    // the handling
    NotFromReader,     // not from the reader that logged in (the role checks the sender)
    NotLoggedIn,       // a report or heartbeat before the login
    ReportTooShort,    // a tag report too short for its fields
    SubstationOver33,  // a tag report for a substation above 33
    StateDropped,      // a tag report with the state byte 0x0E
    // the listening role's login
    NameRefused,        // the device name differs (the name sent is in the event)
    NoRandom,           // no challenge could be drawn
    AnswerBadLength,    // the answer is not 16 bytes
    AnswerNoChallenge,  // no challenge pending (none asked, or already answered)
    AnswerExpired,      // the challenge's 10 s were over
    AnswerWrongDigest,  // the answer does not match: the device password differs
    LoginAccepted,
    // the dialing role's login
    LoginRefused,  // the reader's login answer carries a result other than 0
    // a datagram longer than the receive buffer: its first bytes are told
    TooLong,
    // a listener for many readers: a login naming a device its owner does not know
    UnknownName,
};
constexpr int NET_VERDICT_COUNT = int(NetVerdict::UnknownName) + 1;

// One datagram. Pointers are valid during the sink call only.
struct NetDiagFrame {
    int64_t timeUs;  // wall clock, microseconds since 1970-01-01 UTC
    NetDiagDir dir;
    bool listening;  // the role of the link: listening (true) or dialing
    NetAddr peer;    // sender (In) or receiver (Out)
    uint16_t localPort;
    const uint8_t* bytes;  // the datagram; a login password is blanked out
    size_t len;
    uint8_t type;    // bytes[5], 0 when shorter
    bool tagReport;  // the role's tag-report type
    NetVerdict verdict;
    // NameRefused: the device name the reader sent, in the reader's code page,
    // control bytes and '\\' written as \xNN; else "".
    const char* name;
};

// The sink of the install-style wrappers (netDefaultLink.h).
struct NetDiagSink {
    void (*frame)(const NetDiagFrame& f);  // nullptr: frames go nowhere
    void (*trace)(const char* text);       // nullptr: trace texts go nowhere
};

// One of a link's diagnostics observers. Called on the receive thread and on
// the thread that sends, with the link lock held, so it must not call into
// the link or wait on the user interface.
class NetDiagObserver {
  public:
    virtual ~NetDiagObserver() = default;
    virtual void frame(const NetDiagFrame&) {}
    // Only for observers added to take trace texts.
    virtual void trace(const char*) {}
};

// Name of a type code of either role ("CP_TAG_REPORT", "LOGIN_REQ"); the
// code in hex ("0x3A") when it names none.
const char* netDiagTypeName(bool listening, uint8_t type);
// Short English name of a verdict ("accepted", "crc", "name refused"), used by
// the machine-readable trace.
const char* netVerdictName(NetVerdict v);

// Clock of the events; nullptr restores the system clock (tests fix it).
using NetDiagClock = int64_t (*)();
void netDiagSetClock(NetDiagClock clock);
int64_t netDiagNow();
