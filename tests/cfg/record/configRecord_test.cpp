// The configuration record byte for byte, and the fields a page reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "configRecord.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }
Bytes zeros(size_t n) { return Bytes(n, 0); }

CfgIpEntry ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d, int filled = 4) {
    CfgIpEntry e;
    e.ip.octet[0] = a;
    e.ip.octet[1] = b;
    e.ip.octet[2] = c;
    e.ip.octet[3] = d;
    e.filledFields = filled;
    return e;
}

Bytes record(const PageValues& v, const WaitLogin& login = WaitLogin{}) {
    uint8_t out[CFG_RECORD_AREA];
    std::memset(out, 0xCC, sizeof out);
    const size_t n = cfgWriteRecord(v, login, out);
    return Bytes(out, out + n);
}

// The usual network part of the RS485 page.
PageValues rs485Page() {
    PageValues v;
    v.pageKind = KIND_RS485;
    v.ipAddress = ip(192, 168, 1, 195);
    v.subnetMask = ip(255, 255, 255, 0);
    v.gateway = ip(192, 168, 1, 1);
    v.rs485Baud = v.antenna0Baud = v.antenna1Baud = 4;
    return v;
}

TEST(ConfigRecord, Mode0Rs485RecordCarriesTheWaitLoginAndTheDeviceId) {
    PageValues v = rs485Page();
    v.modeSelection = 0;
    v.deviceName = "typed name";  // mode 0 writes the wait login instead
    v.platformIp = ip(10, 0, 0, 9);
    v.platformPort = "8800";
    v.deviceId = "1234";
    const Bytes expected = cat({
        {0x00},
        text("admin"),
        zeros(27),
        text("602417"),
        zeros(26),
        zeros(4),
        zeros(2),  // no platform in mode 0
        {0x00},    // dhcp
        {0xC0, 0xA8, 0x01, 0xC3},
        {0xFF, 0xFF, 0xFF, 0x00},
        {0xC0, 0xA8, 0x01, 0x01},
        {0x04, 0x04, 0x04, 0x00, 0x00},
        {0x00, 0x00, 0x04, 0xD2},
    });
    ASSERT_EQ(expected.size(), 93u);
    EXPECT_EQ(record(v), expected);
}

TEST(ConfigRecord, Mode1Rs485RecordCarriesThePlatformAndNoDeviceId) {
    PageValues v = rs485Page();
    v.modeSelection = 1;
    v.platformIp = ip(10, 0, 0, 2);
    v.platformPort = "8800";
    v.deviceName = "dev001";
    v.devicePassword = "secret";
    v.rs485Baud = 1;
    v.antenna0Baud = 2;
    v.antenna1Baud = -1;
    v.dualAntenna = true;
    v.deviceId = "777";
    const Bytes expected = cat({
        {0x01},
        text("dev001"),
        zeros(26),
        text("secret"),
        zeros(26),
        {0x0A, 0x00, 0x00, 0x02},
        {0x22, 0x60},
        {0x00},
        {0xC0, 0xA8, 0x01, 0xC3},
        {0xFF, 0xFF, 0xFF, 0x00},
        {0xC0, 0xA8, 0x01, 0x01},
        {0x01, 0x02, 0xFF, 0x00, 0x01},
        zeros(4),
    });
    ASSERT_EQ(expected.size(), 93u);
    EXPECT_EQ(record(v), expected);
}

TEST(ConfigRecord, SingleAntennaRecordSendsOnlyItsOneRate) {
    PageValues v = rs485Page();
    v.pageKind = KIND_SINGLE_ANTENNA;
    v.modeSelection = -1;  // no selection counts as mode 1
    v.platformIp = ip(172, 16, 0, 1);
    v.platformPort = "4099";
    v.deviceName = "n";
    v.devicePassword = "p";
    v.rs485Baud = 3;
    v.antenna0Baud = 3;
    v.antenna1Baud = 2;  // list 1013
    v.dualAntenna = true;
    v.dhcp = true;  // the page has no DHCP box
    const Bytes expected = cat({
        {0x01},
        text("n"),
        zeros(31),
        text("p"),
        zeros(31),
        {0xAC, 0x10, 0x00, 0x01},
        {0x10, 0x03},
        {0x00},
        {0xC0, 0xA8, 0x01, 0xC3},
        {0xFF, 0xFF, 0xFF, 0x00},
        {0xC0, 0xA8, 0x01, 0x01},
        {0x00, 0x00, 0x02, 0x00, 0x00},
        zeros(4),
    });
    ASSERT_EQ(expected.size(), 93u);
    EXPECT_EQ(record(v), expected);
}

TEST(ConfigRecord, WifiRecordWithDhcpSendsNoAddressesAndItsIdAtTheEnd) {
    PageValues v = rs485Page();
    v.pageKind = KIND_WIFI;
    v.modeSelection = 0;
    v.dhcp = true;
    v.rs485Baud = 2;
    v.antenna0Baud = 0;
    v.antenna1Baud = 4;
    v.wifiName = "plant-ap";
    v.wifiPassword = "w1f1pass";
    v.deviceId = "-2";
    const Bytes expected = cat({
        {0x00},
        text("admin"),
        zeros(27),
        text("602417"),
        zeros(26),
        zeros(4),
        zeros(2),
        {0x01},
        zeros(12),
        {0x00, 0x00, 0x04, 0x00, 0x00},
        text("plant-ap"),
        zeros(24),
        text("w1f1pass"),
        zeros(24),
        {0xFF, 0xFF, 0xFF, 0xFE},
    });
    ASSERT_EQ(expected.size(), 157u);
    EXPECT_EQ(record(v), expected);

    v.dhcp = false;
    const Bytes fixed = record(v);
    EXPECT_EQ(fixed[REC_DHCP], 0);
    EXPECT_EQ(Bytes(fixed.begin() + 72, fixed.begin() + 84),
              (Bytes{0xC0, 0xA8, 0x01, 0xC3, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x01, 0x01}));
}

TEST(ConfigRecord, PortTextsBecomeTheLow16BitsOfAtoi) {
    struct Case {
        const char* text;
        uint8_t hi, lo;
    };
    for (Case c : {Case{"8800", 0x22, 0x60}, Case{"65536", 0x00, 0x00}, Case{"-1", 0xFF, 0xFF},
                   Case{"letters", 0x00, 0x00}, Case{" 65535 ", 0xFF, 0xFF},
                   Case{"99999999999", 0xFF, 0xFF}}) {
        PageValues v = rs485Page();
        v.modeSelection = 1;
        v.platformPort = c.text;
        const Bytes r = record(v);
        EXPECT_EQ(r[69], c.hi) << c.text;
        EXPECT_EQ(r[70], c.lo) << c.text;
    }
}

TEST(ConfigRecord, DeviceIdTextsAreClampedAndReadBackSigned) {
    struct Case {
        const char* text;
        Bytes bytes;
        int32_t shown;
    };
    const Case cases[] = {
        {"2147483648", {0x7F, 0xFF, 0xFF, 0xFF}, 2147483647},
        {"-2", {0xFF, 0xFF, 0xFF, 0xFE}, -2},
        {"-3000000000", {0x80, 0x00, 0x00, 0x00}, -2147483647 - 1},
        {"12ab", {0x00, 0x00, 0x00, 0x0C}, 12},
    };
    for (int kind : {KIND_RS485, KIND_WIFI}) {
        for (const Case& c : cases) {
            PageValues v = rs485Page();
            v.pageKind = kind;
            v.modeSelection = 0;
            v.deviceId = c.text;
            const Bytes r = record(v);
            const size_t at = kind == KIND_WIFI ? 153 : 89;
            EXPECT_EQ(Bytes(r.begin() + at, r.begin() + at + 4), c.bytes) << c.text;
            const Bytes payload = cat({zeros(16), {uint8_t(kind)}, r});
            EXPECT_EQ(cfgReadRecord(payload.data(), payload.size(), kind).deviceId, c.shown)
                << c.text;
        }
    }
}

TEST(ConfigRecord, TextsAreCutAsThePagesReadBuffersCutThem) {
    PageValues v = rs485Page();
    v.pageKind = KIND_WIFI;
    v.modeSelection = 1;
    v.deviceName = std::string(40, 'n');
    v.devicePassword = std::string(35, 'p');
    v.wifiName = std::string(40, 'w');
    v.wifiPassword = std::string(32, 'q');
    const Bytes r = record(v);
    EXPECT_EQ(Bytes(r.begin() + 1, r.begin() + 33), cat({Bytes(29, 'n'), zeros(3)}));
    EXPECT_EQ(Bytes(r.begin() + 33, r.begin() + 65), cat({Bytes(29, 'p'), zeros(3)}));
    EXPECT_EQ(Bytes(r.begin() + 89, r.begin() + 121), cat({Bytes(31, 'w'), zeros(1)}));
    EXPECT_EQ(Bytes(r.begin() + 121, r.begin() + 153), cat({Bytes(31, 'q'), zeros(1)}));

    // The wait login is a setting, copied with strncpy's 32 bytes.
    WaitLogin login{"operator", std::string(40, 'x')};
    v.modeSelection = 0;
    const Bytes w = record(v, login);
    EXPECT_EQ(Bytes(w.begin() + 1, w.begin() + 33), cat({text("operator"), zeros(24)}));
    EXPECT_EQ(Bytes(w.begin() + 33, w.begin() + 65), Bytes(32, 'x'));
}

TEST(ConfigRecord, PartlyFilledIpControlSendsItsBlankFieldsAsZero) {
    PageValues v = rs485Page();
    v.modeSelection = 1;
    v.platformIp = ip(10, 1, 0, 0, 2);
    const Bytes r = record(v);
    EXPECT_EQ(Bytes(r.begin() + 65, r.begin() + 69), (Bytes{0x0A, 0x01, 0x00, 0x00}));
}

TEST(ConfigRecord, KindWithoutAPageBuildsNothing) {
    PageValues v = rs485Page();
    uint8_t out[CFG_RECORD_AREA] = {0x5A};
    for (int kind : {int(KIND_PORT_PAGE), 4, -1}) {
        v.pageKind = kind;
        EXPECT_EQ(cfgWriteRecord(v, WaitLogin{}, out), 0u);
    }
    EXPECT_EQ(out[0], 0x5A);
}

// Reading a device-info payload into what a page shows.
TEST(ReadRecord, Rs485PayloadGivesEveryField) {
    const Bytes payload = cat({
        text("V3.0.1-2024-ABCD"),  // 16 characters, no NUL
        {0x01},
        {0x01},
        text("dev001"),
        zeros(26),
        text("secret"),
        zeros(26),
        {0x0A, 0x00, 0x00, 0x02},
        {0x22, 0x60},
        {0x00},
        {0xC0, 0xA8, 0x01, 0xC3},
        {0xFF, 0xFF, 0xFF, 0x00},
        {0xC0, 0xA8, 0x01, 0x01},
        {0x03, 0x07, 0x00, 0x00, 0x01},
        {0x00, 0x00, 0x04, 0xD2},
    });
    ASSERT_EQ(payload.size(), 110u);
    const RecordFields f = cfgReadRecord(payload.data(), payload.size(), KIND_RS485);
    EXPECT_EQ(f.versionText, "V3.0.1-2024-ABCD");
    EXPECT_EQ(f.kind, 1);
    EXPECT_EQ(f.connectMode, 1);
    EXPECT_EQ(f.deviceName, "dev001");
    EXPECT_EQ(f.devicePassword, "secret");
    EXPECT_EQ(Bytes(f.platformIp.octet, f.platformIp.octet + 4), (Bytes{10, 0, 0, 2}));
    EXPECT_EQ(f.platformPort, 8800);
    EXPECT_EQ(Bytes(f.ipAddress.octet, f.ipAddress.octet + 4), (Bytes{192, 168, 1, 195}));
    EXPECT_EQ(Bytes(f.subnetMask.octet, f.subnetMask.octet + 4), (Bytes{255, 255, 255, 0}));
    EXPECT_EQ(Bytes(f.gateway.octet, f.gateway.octet + 4), (Bytes{192, 168, 1, 1}));
    EXPECT_EQ(cfgBaudSelection(f.rs485Baud), 3);
    EXPECT_EQ(cfgBaudSelection(f.antenna0Baud), -1) << "code 7 leaves the list without selection";
    EXPECT_EQ(cfgBaudSelection(f.antenna1Baud), 0);
    EXPECT_EQ(f.dualAntenna, 1);
    EXPECT_EQ(f.deviceId, 1234);
    EXPECT_TRUE(f.wifiName.empty());

    // The same bytes on the WIFI page's layout: the texts and the ID move.
    const RecordFields w = cfgReadRecord(payload.data(), payload.size(), KIND_WIFI);
    EXPECT_EQ(w.wifiName, "");
    EXPECT_EQ(w.deviceId, 0) << "beyond the received bytes reads 0";
}

TEST(ReadRecord, FullWidthTextsAndShortPayloads) {
    Bytes payload = cat({text("V1"), zeros(14), {0x03}, {0x01}, Bytes(32, 'N'), Bytes(32, 'P')});
    payload.resize(17 + 157);
    std::memcpy(&payload[17 + 89], std::string(32, 'W').data(), 32);
    std::memcpy(&payload[17 + 121], "pw", 2);
    const RecordFields f = cfgReadRecord(payload.data(), payload.size(), KIND_WIFI);
    EXPECT_EQ(f.versionText, "V1");
    EXPECT_EQ(f.deviceName, std::string(32, 'N'));
    EXPECT_EQ(f.devicePassword, std::string(32, 'P'));
    EXPECT_EQ(f.wifiName, std::string(32, 'W'));
    EXPECT_EQ(f.wifiPassword, "pw");

    const RecordFields none = cfgReadRecord(nullptr, 0, KIND_RS485);
    EXPECT_EQ(none.versionText, "");
    EXPECT_EQ(none.deviceId, 0);
}

TEST(ReadRecord, WhatAPageWritesItReadsBack) {
    for (int kind : {KIND_RS485, KIND_SINGLE_ANTENNA, KIND_WIFI}) {
        PageValues v = rs485Page();
        v.pageKind = kind;
        v.modeSelection = 1;
        v.platformIp = ip(10, 20, 30, 40);
        v.platformPort = "50000";
        v.deviceName = "reader-7";
        v.devicePassword = "pa55";
        v.rs485Baud = 1;
        v.antenna0Baud = 2;
        v.antenna1Baud = 3;
        v.dualAntenna = true;
        v.wifiName = "ap";
        v.wifiPassword = "key";
        const Bytes payload = cat({text("V9"), zeros(14), {uint8_t(kind)}, record(v)});
        const RecordFields f = cfgReadRecord(payload.data(), payload.size(), kind);
        EXPECT_EQ(f.connectMode, 1);
        EXPECT_EQ(f.deviceName, "reader-7");
        EXPECT_EQ(f.devicePassword, "pa55");
        EXPECT_EQ(f.platformPort, 50000);
        EXPECT_EQ(f.platformIp.octet[3], 40);
        EXPECT_EQ(f.antenna1Baud, 3);
        EXPECT_EQ(f.rs485Baud, kind == KIND_RS485 ? 1 : 0) << kind;
        EXPECT_EQ(f.dualAntenna, kind == KIND_SINGLE_ANTENNA ? 0 : 1) << kind;
        EXPECT_EQ(f.wifiPassword, kind == KIND_WIFI ? "key" : "") << kind;
    }
}

TEST(ReadRecord, DeviceIdShownAtInitialisation) {
    EXPECT_FALSE(cfgShowsDeviceIdAtInit(KIND_RS485, 1));
    EXPECT_TRUE(cfgShowsDeviceIdAtInit(KIND_RS485, 2));
    EXPECT_FALSE(cfgShowsDeviceIdAtInit(KIND_SINGLE_ANTENNA, 1));
    EXPECT_TRUE(cfgShowsDeviceIdAtInit(KIND_WIFI, 1));
}

}  // namespace
