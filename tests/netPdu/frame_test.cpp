/*
 * Pins the bytes of built frames, the verdicts on received datagrams and the trace text both
 * directions leave. Frames come from frameOf, and small helpers damage one part of a good frame so
 * that a single check fails. A table then runs each datagram through netFrameCheck for one role's
 * codes, comparing the verdict and the complete trace. The trace is cleared before every case,
 * because the comparison is with the whole text and not a search within it.
 */
#include <gtest/gtest.h>

#include <string>

#include "bytes.h"
#include "netDefaultLink.h"
#include "netFrame.h"
#include "netLinkState.h"
#include "netMessages.h"
#include "traceCapture.h"

TEST(NetFrame, WorkedFramesOfTheListeningRole) {
    EXPECT_EQ(frameOf(4, CP_HEART_BEAT_ACK, {}),
              (Bytes{0x51, 0x4B, 0x52, 0x46, 0x04, 0x26, 0xB0, 0x01, 0x00, 0x00}));
    // The one-byte payload shows in the length field as 00 01 and gives its own CRC, 91 F1, unlike
    // the B0 01 of an empty payload.
    EXPECT_EQ(frameOf(4, CP_LOGIN_ACK, {NET_RESULT_UNKNOWN_DEVICE}),
              (Bytes{0x51, 0x4B, 0x52, 0x46, 0x04, 0x21, 0x91, 0xF1, 0x00, 0x01, 0x02}));
    EXPECT_EQ(frameOf(4, CP_AUTH_ACK, Bytes(NET_AUTH_ACCEPT, NET_AUTH_ACCEPT + 6)),
              (Bytes{0x51, 0x4B, 0x52, 0x46, 0x04, 0x23, 0xCA, 0xB3, 0x00, 0x06, 0x00, 0x0F, 0x00,
                     0x00, 0x00, 0x01}));
}

namespace {

// One datagram with the role whose type codes apply, the expected verdict, and whether a dump of
// the datagram precedes the message in trace.
struct CheckCase {
    const char* name;
    Bytes datagram;
    const NetRoleCodes* role;
    NetFrameCheck result;
    bool dumped;
    const char* trace;  // after the dump
};

// Takes the frame by value, so the shared good frame stays intact for other cases. The CRC is not
// recomputed after the change.
Bytes corrupt(Bytes f, size_t at, uint8_t v) {
    f[at] = v;
    return f;
}
Bytes appended(Bytes f) {
    f.push_back(0);
    return f;
}
// Bytes 6 and 7 are the CRC, so the frame must hold at least eight bytes.
Bytes crcSwapped(Bytes f) {
    std::swap(f[6], f[7]);
    return f;
}

std::string hexOf(const Bytes& d) {
    std::string s;
    char b[4];
    for (uint8_t v : d) {
        std::snprintf(b, sizeof b, " %02X", v);
        s += b;
    }
    return s;
}

std::string dumpOf(const char* head, const Bytes& d) {
    return std::string(head) + " " + std::to_string(d.size()) + ":" + hexOf(d) + "\r\n";
}

}  // namespace

TEST(NetFrame, ReceivedDatagramChecksInOrder) {
    // Six payload bytes, so the length field reads 00 06 and the whole frame is 16 bytes; writing
    // 5 into byte 9 makes the two disagree.
    const Bytes heartbeat = frameOf(4, CP_HEART_BEAT_REQ, {0, 0, 0, 0, 1, 0});
    const Bytes tagReport = frameOf(4, CP_TAG_REPORT, {0, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0xC4});
    const Bytes empty = frameOf(4, CP_HEART_BEAT_ACK, {});
    const Bytes dialReport = frameOf(2, TAG_REPORT, {1, 0, 0, 0, 9, 0, 0xC4});
    // Tries two-byte payloads from 00 00 upwards and keeps the first whose two CRC bytes match. An
    // empty result means none was found.
    const Bytes withEqualCrc = [] {
        // A payload whose CRC bytes are equal survives the swap.
        for (int v = 0; v < 65536; ++v) {
            Bytes f = frameOf(4, CP_SMS_ACK, {uint8_t(v >> 8), uint8_t(v)});
            if (f[6] == f[7]) return f;
        }
        return Bytes{};
    }();
    // Must stop the test here, since crcSwapped below would index into an empty vector.
    ASSERT_FALSE(withEqualCrc.empty());

    const CheckCase cases[] = {
        {"ten bytes, empty payload", empty, &NET_LISTEN_CODES, NetFrameCheck::Ok, true, ""},
        {"nine bytes with magic", Bytes(empty.begin(), empty.end() - 1), &NET_LISTEN_CODES,
         NetFrameCheck::TooShort, false, ""},
        {"bad magic", corrupt(heartbeat, 0, 'X'), &NET_LISTEN_CODES, NetFrameCheck::BadMagic, true,
         "msg head error\r\n"},
        {"tag report with bad magic is not dumped", corrupt(tagReport, 3, 'X'), &NET_LISTEN_CODES,
         NetFrameCheck::BadMagic, false, "msg head error\r\n"},
        {"trailing byte", appended(heartbeat), &NET_LISTEN_CODES, NetFrameCheck::BadLength, true,
         "len wrong\r\n"},
        {"length field too small", corrupt(heartbeat, 9, 5), &NET_LISTEN_CODES,
         NetFrameCheck::BadLength, true, "len wrong\r\n"},
        {"payload byte changed", corrupt(heartbeat, 12, 0x55), &NET_LISTEN_CODES,
         NetFrameCheck::BadCrc, true, "crc error\r\n"},
        {"crc bytes swapped", crcSwapped(heartbeat), &NET_LISTEN_CODES, NetFrameCheck::BadCrc, true,
         "crc error\r\n"},
        {"crc bytes swapped but equal", crcSwapped(withEqualCrc), &NET_LISTEN_CODES,
         NetFrameCheck::Ok, true, ""},
        {"version byte is not checked", corrupt(heartbeat, 4, 0x77), &NET_LISTEN_CODES,
         NetFrameCheck::Ok, true, ""},
        {"dialing code to listening role", frameOf(4, LOGIN_ACK, {0}), &NET_LISTEN_CODES,
         NetFrameCheck::BadType, true, ""},
        {"listening type above range", frameOf(4, 0x2D, {}), &NET_LISTEN_CODES,
         NetFrameCheck::BadType, true, ""},
        {"dialing type below range", frameOf(4, LOGIN_REQ, {}), &NET_DIAL_CODES,
         NetFrameCheck::BadType, true, ""},
        {"dialing LINK_ACK above range", frameOf(4, LINK_ACK, {}), &NET_DIAL_CODES,
         NetFrameCheck::BadType, true, ""},
        {"dialing tag report is not dumped", dialReport, &NET_DIAL_CODES, NetFrameCheck::Ok, false,
         ""},
        {"listening tag code in dialing role is dumped", tagReport, &NET_DIAL_CODES,
         NetFrameCheck::BadType, true, ""},
    };
    TraceCapture trace;
    for (const CheckCase& c : cases) {
        trace.clear();
        EXPECT_EQ(
            netFrameCheck(c.datagram.data(), c.datagram.size(), *c.role, &netDefaultLinkForTests()),
            c.result)
            << c.name;
        // A datagram that is too short leaves no trace at all, and a wrong type leaves the dump
        // without a message.
        std::string expected = c.dumped ? dumpOf("net rcv", c.datagram) : "";
        EXPECT_EQ(trace.text(), expected + c.trace) << c.name;
    }
}

TEST(NetFrame, SendDumpCanHideAField) {
    TraceCapture trace;
    const Bytes f = frameOf(4, CP_HEART_BEAT_ACK, {0xAA, 0xBB, 0xCC});
    netSendDump(f.data(), f.size());
    EXPECT_EQ(trace.text(), dumpOf("net send", f));
    trace.clear();
    // Leaves out two bytes from frame offset 10, the start of the payload: AA and BB disappear, CC
    // stays, and the stated size remains 13.
    netSendDump(f.data(), f.size(), 10, 2);
    EXPECT_EQ(trace.text(), "net send 13:" + hexOf(Bytes(f.begin(), f.begin() + 10)) + " CC\r\n");
}
