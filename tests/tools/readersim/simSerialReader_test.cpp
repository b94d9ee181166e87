// The simulated reader's end of the configuration link, bytes in, bytes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg/link/cfgTestFrames.h"
#include "configRecord.h"
#include "simSerialReader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// In order: the four magic bytes, version 0, type 1, the CRC 0xB001 taken over the length, and
// length 0, both high byte first. The header is therefore 10 bytes, which the tests add to each
// payload size.
const Bytes GET_INFO = {0x51, 0x4B, 0x4E, 0x52, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00};

// A reader with its log kept beside it. The log callback holds this, so a Sim has to stay where it
// was built; lines is declared first, so it exists before the reader can log.
struct Sim {
    std::vector<std::string> lines;
    SimSerialReader reader;
    explicit Sim(int kind, uint8_t version = 2, bool silent = false)
        : reader(kind, version, silent, [this](const std::string& l) { lines.push_back(l); }) {}
    Bytes feed(const Bytes& in) {
        Bytes out;
        reader.onBytes(in.data(), in.size(), out);
        return out;
    }
};

Bytes toolFrame(uint8_t type, const Bytes& payload) {
    Bytes f = readerFrame(0, type, payload);
    return f;
}

TEST(SimSerialReader, AnswersInfoWithItsKindVersionAndRecord) {
    struct Case {
        int kind;
        // Both sizes are 17 bytes in front and then the record: 17 + 93 for kinds 1 and 2, 17 +
        // 157 for kind 3.
        size_t payloadSize;
    } cases[] = {{1, 110}, {2, 110}, {3, 174}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Sim sim(c.kind, 7);
        const Bytes out = sim.feed(GET_INFO);
        ASSERT_EQ(out.size(), c.payloadSize + 10);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 6),
                  (Bytes{0x51, 0x4B, 0x4E, 0x52, 7, CFG_INFO}));
        EXPECT_TRUE(cfgFrameCrcOk(out.data(), out.size()));
        EXPECT_EQ(cfgFrameLength(out.data()), c.payloadSize);
        const RecordFields f = cfgReadRecord(out.data() + 10, c.payloadSize, c.kind);
        EXPECT_EQ(f.versionText, simVersionText(c.kind));
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.connectMode, 1);
        EXPECT_EQ(f.deviceName, "dev001");
        EXPECT_EQ(f.platformPort, 8800);
        EXPECT_EQ(f.deviceId, 1001);
        EXPECT_EQ(f.antenna1Baud, 4);
        if (c.kind == 3) {
            EXPECT_EQ(f.wifiName, "sim-wifi");
        }
    }
}

TEST(SimSerialReader, TakesASetOfItsLengthAcknowledgesAndReportsItAfterwards) {
    Sim sim(1);
    Bytes rec(CFG_RECORD_SHORT, 0);
    const std::string name = "gate 7";
    std::copy(name.begin(), name.end(), rec.begin() + REC_DEVICE_NAME);
    // High byte first: 0x2260 is 8800, and 00 00 00 2A in the four bytes of the id is 42.
    rec[REC_PLATFORM_PORT] = 0x22;
    rec[REC_PLATFORM_PORT + 1] = 0x60;
    rec[REC_DEVICE_ID + 3] = 0x2A;
    rec[REC_DEVICE_NAME + 6] = 0xB2;  // a byte outside ASCII in the log

    const Bytes ack = sim.feed(toolFrame(CFG_SET, rec));
    // Length 0: the CRC of 00 00 is 0xB001.
    EXPECT_EQ(ack, (Bytes{0x51, 0x4B, 0x4E, 0x52, 2, CFG_SET_ACK, 0xB0, 0x01, 0x00, 0x00}));
    EXPECT_EQ(sim.reader.record(), rec);
    ASSERT_FALSE(sim.lines.empty());
    const std::string& line = sim.lines.back();
    EXPECT_NE(line.find("deviceName=\"gate 7\\xB2\""), std::string::npos) << line;
    EXPECT_NE(line.find("platformPort=8800"), std::string::npos) << line;
    EXPECT_NE(line.find("deviceId=42"), std::string::npos) << line;

    const Bytes info = sim.feed(GET_INFO);
    ASSERT_EQ(info.size(), 120u);
    // 27 is the 10-byte header and the 17 bytes before the record; the remaining 93 of the 120
    // must be the record just set, byte for byte.
    EXPECT_EQ(Bytes(info.begin() + 27, info.end()), rec);
}

TEST(SimSerialReader, RefusesWhatItCannotTake) {
    struct Case {
        const char* what;
        int kind;
        Bytes frame;
    } cases[] = {
        {"WIFI-sized record to an RS485 reader", 1, toolFrame(CFG_SET, Bytes(157, 1))},
        {"RS485-sized record to a WIFI reader", 3, toolFrame(CFG_SET, Bytes(93, 1))},
        {"wrong CRC", 2,
         [] {
             Bytes f = toolFrame(CFG_SET, Bytes(93, 1));
             // Byte 7 is the low half of the CRC, so type and length are still right and only the
             // checksum is wrong.
             f[7] ^= 1;
             return f;
         }()},
        {"type of the reader's own", 1, toolFrame(CFG_INFO, {})},
        {"unknown type", 1, toolFrame(9, {1, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sim sim(c.kind);
        const Bytes before = sim.reader.record();
        EXPECT_TRUE(sim.feed(c.frame).empty());
        EXPECT_EQ(sim.reader.record(), before);
        EXPECT_EQ(sim.reader.setsTaken(), 0);
        EXPECT_EQ(sim.lines.size(), 1u);  // one line says why
    }
}

TEST(SimSerialReader, FindsFramesInNoiseAndAcrossReads) {
    Sim sim(2);
    // Noise, a header announcing more than the tool can send, then a request
    // split inside its magic.
    Bytes noise = {0x00, 0x51, 0x4B, 0xFF, 0x51, 0x4B, 0x4E, 0x52, 0, 1, 0, 0, 0x04, 0x00};
    // The last two noise bytes give a length of 0x0400, 1024. The reader has to drop that header
    // instead of waiting for its payload, or the request that follows would be swallowed as part
    // of it.
    EXPECT_TRUE(sim.feed(noise).empty());
    EXPECT_TRUE(sim.feed({0x51, 0x4B}).empty());
    // The first two magic bytes came in the read before, so this answer shows that the reader
    // keeps a half magic between calls.
    const Bytes out = sim.feed(Bytes(GET_INFO.begin() + 2, GET_INFO.end()));
    ASSERT_EQ(out.size(), 120u);
    EXPECT_EQ(out[5], CFG_INFO);

    // Two requests in one read: two answers.
    EXPECT_EQ(sim.feed(concat(GET_INFO, GET_INFO)).size(), 240u);
}

TEST(SimSerialReader, TooOldAndSilentReaders) {
    Sim old(1, 0);
    // Version 0 is still answered; it is byte 4 that lets the other side see how old the reader
    // is.
    const Bytes out = old.feed(GET_INFO);
    ASSERT_GE(out.size(), 10u);
    EXPECT_EQ(out[4], 0);

    Sim silent(3, 2, true);
    EXPECT_TRUE(silent.feed(GET_INFO).empty());
    EXPECT_TRUE(silent.feed(toolFrame(CFG_SET, Bytes(157, 0))).empty());
}

}  // namespace
