// Frame layout, CRC and the scan of a receive buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cfgCrc16.h"
#include "cfgFrame.h"

TEST(CfgCrc16, MatchesTheModbusCheckValueAndTheEmptyCases) {
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(cfgCrc16(digits, sizeof digits), 0x4B37);
    const uint8_t zeroLength[] = {0, 0};
    EXPECT_EQ(cfgCrc16(zeroLength, 2), 0xB001);
    EXPECT_EQ(cfgCrc16(nullptr, 5), 0);
    EXPECT_EQ(cfgCrc16(digits, 0), 0);
}

TEST(CfgBuildFrame, GetInfoIsTheFixedTenBytes) {
    uint8_t out[CFG_SEND_AREA];
    ASSERT_EQ(cfgBuildFrame(0, CFG_GET_INFO, nullptr, 0, out, sizeof out), 10u);
    const uint8_t expected[] = {0x51, 0x4B, 0x4E, 0x52, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(out, expected, sizeof expected));
}

TEST(CfgBuildFrame, SetFramesCarryLengthAndCrcOfLengthAndPayload) {
    struct Case {
        size_t payload;
        uint8_t lenHi, lenLo;
    };
    for (Case c : {Case{93, 0x00, 0x5D}, Case{157, 0x00, 0x9D}}) {
        std::vector<uint8_t> payload(c.payload);
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 7);
        uint8_t out[CFG_SEND_AREA];
        const size_t n = cfgBuildFrame(0, CFG_SET, payload.data(), payload.size(), out, sizeof out);
        ASSERT_EQ(n, c.payload + 10);
        EXPECT_EQ(out[5], 0x03);
        EXPECT_EQ(out[8], c.lenHi);
        EXPECT_EQ(out[9], c.lenLo);
        EXPECT_EQ(0, std::memcmp(out + 10, payload.data(), payload.size()));
        const uint16_t crc = cfgCrc16(out + 8, c.payload + 2);
        EXPECT_EQ(out[6], crc >> 8);
        EXPECT_EQ(out[7], crc & 0xFF);
        EXPECT_TRUE(cfgFrameCrcOk(out, n));
        out[n - 1] ^= 1;
        EXPECT_FALSE(cfgFrameCrcOk(out, n));
    }
}

TEST(CfgBuildFrame, RefusesWhatDoesNotFitTheArea) {
    std::vector<uint8_t> payload(CFG_MAX_SEND_PAYLOAD + 1);
    uint8_t out[CFG_SEND_AREA];
    EXPECT_EQ(cfgBuildFrame(0, CFG_SET, payload.data(), payload.size(), out, sizeof out), 0u);
    EXPECT_EQ(cfgBuildFrame(0, CFG_SET, payload.data(), payload.size() - 1, out, sizeof out),
              CFG_SEND_AREA);
    EXPECT_EQ(cfgBuildFrame(0, CFG_SET, nullptr, 3, out, sizeof out), 0u);
}

TEST(CfgScanFrame, ClassifiesTheFrontOfTheBuffer) {
    uint8_t buf[1024] = {'Q', 'K', 'N', 'R', 1, 2, 0, 0, 0, 5};
    struct Case {
        const char* name;
        size_t fill;
        uint8_t lenHi, lenLo;
        bool badMagic;
        CfgScan what;
        size_t frameSize;
    };
    const Case cases[] = {
        {"nine bytes", 9, 0, 5, false, CfgScan::Short, 0},
        {"wrong magic", 10, 0, 5, true, CfgScan::BadMagic, 0},
        {"header only", 10, 0, 5, false, CfgScan::Partial, 15},
        {"one byte short", 14, 0, 5, false, CfgScan::Partial, 15},
        {"complete", 15, 0, 5, false, CfgScan::Complete, 15},
        {"complete with more behind", 40, 0, 5, false, CfgScan::Complete, 15},
        {"longest that fits", 10, 0x03, 0xF6, false, CfgScan::Partial, 1024},
        {"one too long", 10, 0x03, 0xF7, false, CfgScan::Oversized, 1025},
        {"largest length", 10, 0xFF, 0xFF, false, CfgScan::Oversized, 65545},
    };
    for (const Case& c : cases) {
        buf[0] = c.badMagic ? 'X' : 'Q';
        buf[8] = c.lenHi;
        buf[9] = c.lenLo;
        const CfgScanResult r = cfgScanFrame(buf, c.fill, 1024);
        EXPECT_EQ(r.what, c.what) << c.name;
        EXPECT_EQ(r.frameSize, c.frameSize) << c.name;
    }
}
