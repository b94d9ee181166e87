#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bytes.h"
#include "md5.h"
#include "netFrame.h"
#include "netMessages.h"

TEST(TagReport, NewerLayoutWithExtraBytes) {
    // 3 extra bytes (state 0x61), 15 payload bytes: extra at 10..12, RSSI at 14.
    const Bytes p = {9, 9, 9, 9, 3, 0x00, 0x00, 0x02, 0x01, 0x61, 0xA1, 0xA2, 0xA3, 0x77, 0xD8};
    // The four leading 9s are skipped. The tag is 00 00 02 01 = 513, the 0x77 at offset 13 is a
    // spare byte that is ignored, and 0xD8 as a signed byte is 216 - 256 = -40.
    NetTagReport r{};
    ASSERT_TRUE(netTagReportDecode(p.data(), p.size(), NET_LAYOUT_V4, &r));
    EXPECT_EQ(r.substation, 3);
    EXPECT_EQ(r.tagId, 513u);
    EXPECT_EQ(r.state, 0x61);
    EXPECT_EQ(r.extraLen, 3);
    // The extra bytes are not copied: the pointer leads into the payload and is good only while
    // that buffer lives.
    EXPECT_EQ(r.extra, p.data() + 10);
    EXPECT_EQ(r.rssi, -40);
}

TEST(TagReport, LayoutsDifferOnlyByTheLeadingFourBytes) {
    // Seven bytes are the minimum here: six fixed, no extra bytes for state 0x01, one RSSI. 0xC4
    // is 196 - 256 = -60.
    const Bytes v2 = {0x21, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xC4};
    NetTagReport a{}, b{};
    ASSERT_TRUE(netTagReportDecode(v2.data(), v2.size(), NET_LAYOUT_V2, &a));
    EXPECT_EQ(a.substation, 33);
    EXPECT_EQ(a.tagId, 4294967295u);
    // The newer layout needs four bytes more, 11 in all.
    EXPECT_EQ(a.rssi, -60);
    // The same bytes read as the newer layout are too short.
    EXPECT_FALSE(netTagReportDecode(v2.data(), v2.size(), NET_LAYOUT_V4, &b));

    Bytes v4(11);
    // A null pointer for the extra bytes is fine here because state 0x01 announces none.
    netTagReportEncode(v4.data(), NET_LAYOUT_V4, 4294967295u, 33, 0x01, nullptr, -60);
    ASSERT_TRUE(netTagReportDecode(v4.data(), v4.size(), NET_LAYOUT_V4, &b));
    EXPECT_EQ(b.tagId, a.tagId);
    EXPECT_EQ(b.rssi, a.rssi);
}

TEST(TagReport, ShortReportsAreRefusedLongOnesTakeTheLastByte) {
    // State 0xE0 announces 7 extra bytes: fields need 6 + 7 + 1 bytes.
    Bytes p(14, 0);
    // In the older layout the state is at offset 5, after the substation and the four tag bytes.
    p[5] = 0xE0;
    NetTagReport r{};
    for (size_t len = 0; len < 14; ++len)
        EXPECT_FALSE(netTagReportDecode(p.data(), len, NET_LAYOUT_V2, &r)) << len;
    // The report now has 16 bytes where 14 are needed. The RSSI comes from the last one, 0x85 =
    // 133 - 256 = -123, and not from offset 13, which holds 0.
    p.push_back(0xF0);
    p.push_back(0x85);
    ASSERT_TRUE(netTagReportDecode(p.data(), p.size(), NET_LAYOUT_V2, &r));
    EXPECT_EQ(r.extraLen, 7);
    EXPECT_EQ(r.rssi, int8_t(0x85));
}

TEST(TagReport, WhichReportsTheRegistryTakes) {
    // 33 is the last substation taken. States 0x0E and 0x2E differ in a single bit, yet the first
    // is refused and the second is taken with one extra byte, so the low bits alone don't decide.
    struct {
        int substation;
        uint8_t state;
        bool wanted;
        int extraLen;
    } cases[] = {{33, 0, true, 0},
                 {34, 0, false, 0},
                 {0, 0x0E, false, 0},
                 {0, 0x2E, true, 1},
                 {255, 1, false, 0}};
    for (auto& c : cases) {
        NetTagReport r{};
        r.substation = c.substation;
        r.state = c.state;
        EXPECT_EQ(netTagReportWanted(r), c.wanted) << c.substation << "/" << int(c.state);
        EXPECT_EQ(netTagExtraLen(c.state), c.extraLen);
    }
}

TEST(SubstationList, CountIsClampedToTableAndPayload) {
    struct {
        const char* name;
        size_t countOffset;
        Bytes payload;
        size_t stored;
    } cases[] = {
        {"count 40 stores 34", 4,
         [] {
             Bytes p = {0, 0, 0, 0, 40};
             p.resize(5 + 40, 1);
             return p;
         }(),
         34},
        {"count 10, 3 bytes held", 4, {0, 0, 0, 0, 10, 0, 1, 3}, 3},
        {"older layout", 0, {2, 3, 1}, 2},
        {"no count byte", 4, {0, 0, 0, 0}, 0},
        {"empty", 0, {}, 0},
    };
    for (auto& c : cases) {
        // The table, then bytes that must stay as they are.
        uint8_t states[34 + 8];
        std::memset(states, 0xEE, sizeof states);
        size_t n =
            netSubstationListDecode(c.payload.data(), c.payload.size(), c.countOffset, states);
        EXPECT_EQ(n, c.stored) << c.name;
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(states[i], c.payload[c.countOffset + 1 + i]);
        for (size_t i = n; i < sizeof states; ++i)
            EXPECT_EQ(states[i], 0xEE) << c.name << " entry " << i;
    }
}

TEST(ListeningLogin, DeviceNameComparison) {
    // The name ends at a zero byte or at the payload's end, so the length is passed along. What
    // follows a zero is ignored, but a seventh character makes it another name.
    auto matches = [](const Bytes& p) { return netLoginNameMatches(p.data(), p.size(), "dev001"); };
    EXPECT_TRUE(matches({'d', 'e', 'v', '0', '0', '1'}));
    EXPECT_TRUE(matches({'d', 'e', 'v', '0', '0', '1', 0, 'x', 'y'}));
    EXPECT_FALSE(matches({'D', 'e', 'v', '0', '0', '1'}));
    EXPECT_FALSE(matches({'d', 'e', 'v', '0', '0'}));
    EXPECT_FALSE(matches({'d', 'e', 'v', '0', '0', '1', '1'}));
    EXPECT_FALSE(matches({}));
}

TEST(ListeningLogin, AnswerIsMd5OfChallengeAndPasswordField) {
    uint8_t challenge[256];
    // Descending values make each byte different, so a challenge hashed in the wrong order or cut
    // short gives another digest.
    for (int i = 0; i < 256; ++i) challenge[i] = uint8_t(255 - i);
    uint8_t field[32];
    netCopyField(field, sizeof field, "602417");
    // 256 challenge bytes and the 32-byte password field. The zero start supplies the 26 padding
    // bytes that the digest has to include.
    uint8_t joined[288] = {};
    std::memcpy(joined, challenge, 256);
    std::memcpy(joined + 256, "602417", 6);
    uint8_t expected[16], got[16];
    md5(joined, sizeof joined, expected);
    netAuthDigest(challenge, field, got);
    EXPECT_EQ(0, std::memcmp(expected, got, 16));

    uint8_t ack[257];
    netLoginAckEncode(ack, challenge);
    EXPECT_EQ(ack[0], 0);
    EXPECT_EQ(0, std::memcmp(ack + 1, challenge, 256));
    // 10 header bytes, the zero result byte and 256 challenge bytes.
    EXPECT_EQ(frameOf(4, CP_LOGIN_ACK, Bytes(ack, ack + 257)).size(), 267u);
}

TEST(Fields, CopyCutsAndZeroFills) {
    // A 32-byte field, then bytes that must stay as they are.
    uint8_t f[32 + 4];
    std::memset(f, 0xFF, sizeof f);
    for (size_t length : {31u, 32u, 40u}) {
        netCopyField(f, 32, std::string(length, 'n').c_str());
        EXPECT_EQ(Bytes(f, f + 31), Bytes(31, 'n')) << length;
        EXPECT_EQ(f[31], 0) << "the field ends with its zero; " << length;
        EXPECT_EQ(Bytes(f + 32, f + 36), Bytes(4, 0xFF)) << length;
    }
    netCopyField(f, 32, "ab");
    for (size_t i = 2; i < 32; ++i) EXPECT_EQ(f[i], 0) << i;
}

TEST(DialingLogin, RequestLayout) {
    uint8_t p[33];
    netLoginReqEncode(p, "admin", "602417");
    const Bytes f = frameOf(4, LOGIN_REQ, Bytes(p, p + 33));
    EXPECT_EQ(f.size(), 43u);
    Bytes expected(33, 0);
    std::memcpy(expected.data(), "admin", 5);
    std::memcpy(expected.data() + 16, "602417", 6);
    expected[32] = 0x0A;
    EXPECT_EQ(Bytes(p, p + 33), expected);

    // Sixteen-byte values fill their fields without a terminator.
    netLoginReqEncode(p, "ABCDEFGHIJKLMNOPQ", "0123456789abcdefX");
    // Each copy gets its terminating zero within its 17 bytes, and nothing
    // past them is written.
    char name[17 + 3], pw[17 + 3];
    std::memset(name, 'x', sizeof name);
    std::memset(pw, 'x', sizeof pw);
    ASSERT_TRUE(netLoginReqDecode(p, 33, name, pw));
    EXPECT_EQ(std::string(name, 17), std::string("ABCDEFGHIJKLMNOP", 17));
    EXPECT_EQ(std::string(pw, 17), std::string("0123456789abcdef", 17));
    EXPECT_EQ(std::string(name + 17, 3), "xxx");
    EXPECT_EQ(std::string(pw + 17, 3), "xxx");
    EXPECT_EQ(p[32], 0x0A);
    EXPECT_FALSE(netLoginReqDecode(p, 32, name, pw));
}

TEST(Call, WorkedFrames) {
    uint8_t p[7];
    netCallEncode(p, 3, 513, NET_ALERT_LENGTH, 5);
    EXPECT_EQ(frameOf(4, CP_LABEL_ALARM, Bytes(p, p + 7)),
              (Bytes{0x51, 0x4B, 0x52, 0x46, 0x04, 0x27, 0x3D, 0xEB, 0x00, 0x07, 0x03, 0x00, 0x00,
                     0x02, 0x01, 0x05, 0x05}));
    // Byte 6 is the first CRC byte. It stays 0x3D although version and type differ from the frame
    // above.
    EXPECT_EQ(frameOf(2, LABEL_ALARM, Bytes(p, p + 7))[6], 0x3D);
    netCallEncode(p, 3, 513, NET_ALERT_STOP_LENGTH, NET_LIGHT_STOP);
    EXPECT_EQ(frameOf(4, CP_LABEL_ALARM, Bytes(p, p + 7)),
              (Bytes{0x51, 0x4B, 0x52, 0x46, 0x04, 0x27, 0xBE, 0x69, 0x00, 0x07, 0x03, 0x00, 0x00,
                     0x02, 0x01, 0x01, 0xFF}));
    NetCall c{};
    ASSERT_TRUE(netCallDecode(p, 7, &c));
    EXPECT_EQ(c.tagId, 513u);
    EXPECT_EQ(c.lightMode, 255);
    // A call is seven bytes; without the last one there is no light mode to read.
    EXPECT_FALSE(netCallDecode(p, 6, &c));
}

TEST(ShortMessage, WorkedFrameAndLimits) {
    const NetLocalTime t{2024, 5, 6, 7, 8, 9};
    uint8_t p[NET_SMS_MAX_LEN];
    size_t n = netSmsEncode(p, 3, 513, 1000, t, "ab");
    EXPECT_EQ(
        frameOf(4, CP_SMS, Bytes(p, p + n)),
        (Bytes{0x51, 0x4B, 0x52, 0x46, 0x04, 0x2A, 0x05, 0x32, 0x00, 0x10, 0x03, 0x00, 0x00,
               0x02, 0x01, 0x03, 0xE8, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x02, 0x61, 0x62}));

    // With no text, the 14 fixed payload bytes and the header remain.
    EXPECT_EQ(netSmsEncode(p, 3, 513, 1000, t, "") + NET_HEADER_LEN, 24u);
    const std::string long200(200, 'x');
    n = netSmsEncode(p, 3, 513, 40000, t, long200.c_str());
    EXPECT_EQ(n + NET_HEADER_LEN, 134u);
    // The length byte gives the cut length, not the 200 characters passed in.
    EXPECT_EQ(p[13], 110);
    EXPECT_EQ(p[5], 0x9C);
    EXPECT_EQ(p[6], 0x40);

    NetSms s{};
    ASSERT_TRUE(netSmsDecode(p, n, &s));
    // 40000 is above 32767, so the number has to be read back as unsigned.
    EXPECT_EQ(s.msgNo, 40000);
    EXPECT_EQ(s.textLen, 110u);
    EXPECT_EQ(s.time.year, 2024);
    // The length byte still says 110 but 109 characters follow, so the message is refused rather
    // than shortened.
    EXPECT_FALSE(netSmsDecode(p, n - 1, &s));
}
