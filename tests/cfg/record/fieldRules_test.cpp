// The pages' checks before Apply sends a record: order and messages.
#include <gtest/gtest.h>

#include <functional>

#include "fieldRules.h"

namespace {

CfgIpEntry filled(int fields = 4) {
    CfgIpEntry e;
    e.ip.octet[0] = 10;
    e.filledFields = fields;
    return e;
}

// A page that passes every check in either mode.
PageValues complete(int kind, int mode) {
    PageValues v;
    v.pageKind = kind;
    v.modeSelection = mode;
    v.platformIp = filled();
    v.platformPort = "8800";
    v.deviceName = "dev001";
    v.devicePassword = "pw";
    v.ipAddress = v.subnetMask = v.gateway = filled();
    v.deviceId = "1";
    v.wifiName = "ap";
    v.wifiPassword = "key";
    return v;
}

struct Case {
    const char* name;
    int kind;
    int mode;
    std::function<void(PageValues&)> change;
    const char* message;  // nullptr: passes
};

TEST(FieldRules, FirstFailedCheckGivesItsMessage) {
    const Case cases[] = {
        {"complete, mode 1", KIND_RS485, 1, [](PageValues&) {}, nullptr},
        {"complete, mode 0", KIND_WIFI, 0, [](PageValues&) {}, nullptr},
        {"platform IP blank", KIND_RS485, 1,
         [](PageValues& v) {
             v.platformIp = filled(0);
             v.platformPort = "";
         },
         CFG_TEXT_PLATFORM_IP_BAD},
        // A field left blank would go out as 0.
        {"platform IP of three fields", KIND_RS485, 1,
         [](PageValues& v) { v.platformIp = filled(3); }, CFG_TEXT_PLATFORM_IP_BAD},
        {"port before name", KIND_RS485, 1,
         [](PageValues& v) {
             v.platformPort = "";
             v.deviceName = "";
         },
         CFG_TEXT_PLATFORM_PORT_EMPTY},
        {"port that is no number, before an empty name", KIND_RS485, 1,
         [](PageValues& v) {
             v.platformPort = "x";
             v.deviceName = "";
         },
         CFG_TEXT_PLATFORM_PORT_BAD},
        {"name before password", KIND_SINGLE_ANTENNA, 1,
         [](PageValues& v) {
             v.deviceName = "";
             v.devicePassword = "";
         },
         CFG_TEXT_DEVICE_NAME_EMPTY},
        {"password before addresses", KIND_SINGLE_ANTENNA, -1,
         [](PageValues& v) {
             v.devicePassword = "";
             v.gateway = filled(0);
         },
         CFG_TEXT_DEVICE_PASSWORD_EMPTY},
        {"mode 0 ignores the platform set", KIND_RS485, 0,
         [](PageValues& v) {
             v.platformIp = filled(0);
             v.deviceName = "";
         },
         nullptr},
        {"gateway blank", KIND_RS485, 0, [](PageValues& v) { v.gateway = filled(0); },
         CFG_TEXT_IP_BAD},
        {"mask of two fields", KIND_WIFI, 0, [](PageValues& v) { v.subnetMask = filled(2); },
         CFG_TEXT_IP_BAD},
        {"addresses before device ID", KIND_RS485, 0,
         [](PageValues& v) {
             v.subnetMask = filled(0);
             v.deviceId = "";
         },
         CFG_TEXT_IP_BAD},
        {"DHCP skips the addresses", KIND_WIFI, 0,
         [](PageValues& v) {
             v.dhcp = true;
             v.ipAddress = filled(0);
         },
         nullptr},
        {"DHCP box only exists on the WIFI page", KIND_RS485, 0,
         [](PageValues& v) {
             v.dhcp = true;
             v.ipAddress = filled(0);
         },
         CFG_TEXT_IP_BAD},
        {"WIFI name before password", KIND_WIFI, 1,
         [](PageValues& v) {
             v.wifiName = "";
             v.wifiPassword = "";
         },
         CFG_TEXT_WIFI_NAME_EMPTY},
        {"WIFI password before device ID", KIND_WIFI, 0,
         [](PageValues& v) {
             v.wifiPassword = "";
             v.deviceId = "";
         },
         CFG_TEXT_WIFI_PASSWORD_EMPTY},
        {"WIFI texts not asked on other pages", KIND_RS485, 1,
         [](PageValues& v) { v.wifiName = ""; }, nullptr},
        {"device ID empty", KIND_SINGLE_ANTENNA, 0, [](PageValues& v) { v.deviceId = ""; },
         CFG_TEXT_DEVICE_ID_EMPTY},
        {"device ID not asked in mode 1", KIND_RS485, 1, [](PageValues& v) { v.deviceId = ""; },
         nullptr},
        {"texts at their longest", KIND_WIFI, 1,
         [](PageValues& v) {
             v.deviceName = std::string(27, 'n') + "\xC3\xC5";  // 门 takes two bytes
             v.devicePassword = std::string(29, 'p');
             v.wifiName = std::string(31, 'w');
             v.wifiPassword = std::string(31, 'k');
         },
         nullptr},
        {"name one byte too long", KIND_RS485, 1,
         [](PageValues& v) { v.deviceName = std::string(28, 'n') + "\xC3\xC5"; },
         CFG_TEXT_DEVICE_NAME_LONG},
        {"password too long, before the addresses", KIND_RS485, 1,
         [](PageValues& v) {
             v.devicePassword = std::string(30, 'p');
             v.ipAddress = filled(0);
         },
         CFG_TEXT_DEVICE_PASSWORD_LONG},
        {"WIFI name too long", KIND_WIFI, 0,
         [](PageValues& v) { v.wifiName = std::string(32, 'w'); }, CFG_TEXT_WIFI_NAME_LONG},
        {"WIFI password too long", KIND_WIFI, 0,
         [](PageValues& v) { v.wifiPassword = std::string(35, 'k'); }, CFG_TEXT_WIFI_PASSWORD_LONG},
        {"device ID beyond 32 bits", KIND_SINGLE_ANTENNA, 0,
         [](PageValues& v) { v.deviceId = "99999999999"; }, CFG_TEXT_DEVICE_ID_BAD},
        {"device ID not checked in mode 1", KIND_RS485, 1, [](PageValues& v) { v.deviceId = "x"; },
         nullptr},
    };
    for (const Case& c : cases) {
        PageValues v = complete(c.kind, c.mode);
        c.change(v);
        const char* got = cfgCheckPage(v);
        EXPECT_STREQ(got, c.message) << c.name;
    }
}

// Numbers as typed: whole numbers the field holds as typed, nothing else.
TEST(FieldRules, NumbersTheRecordHoldsAsTyped) {
    struct Number {
        const char* field;
        const char* text;
        bool fits;
    } cases[] = {
        {"platformPort", "1", true},
        {"platformPort", "65535", true},
        {"platformPort", "8800", true},
        {"platformPort", "0", false},
        {"platformPort", "65536", false},
        {"platformPort", "70000", false},
        {"platformPort", "880070000", false},
        {"platformPort", "-1", false},
        {"platformPort", "abc", false},
        {"platformPort", "8800x", false},
        {"platformPort", "1e3", false},
        {"platformPort", " 8800", false},
        {"platformPort", "+8800", false},
        {"deviceId", "0", true},
        {"deviceId", "-2", true},
        {"deviceId", "2147483647", true},
        {"deviceId", "-2147483648", true},
        {"deviceId", "2147483648", false},
        {"deviceId", "-2147483649", false},
        {"deviceId", "99999999999", false},
        {"deviceId", "12a", false},
        {"deviceId", "-", false},
        {"deviceId", "1.5", false},
        {"platformIp", "1.2.3.4", true},
        {"platformIp", "", true},
        {"platformIp", "1.2.3", false},
        {"ipAddress", "1.2.3.256", false},
        {"gateway", "1.2.3.4.5", false},
        {"subnetMask", "255.255.255.0", true},
        {"subnetMask", "1..2.3", false},
    };
    for (const Number& n : cases) {
        SCOPED_TRACE(std::string(n.field) + "=" + n.text);
        EXPECT_EQ(cfgCheckValue(n.field, n.text, false) == nullptr, n.fits);
    }
    // A reader waiting for the platform reports port 0, and its login may fill 32 bytes.
    EXPECT_EQ(cfgCheckValue("platformPort", "0", true), nullptr);
    EXPECT_EQ(cfgCheckValue("deviceName", std::string(32, 'a'), true), nullptr);
    EXPECT_STREQ(cfgCheckValue("deviceName", std::string(32, 'a'), false),
                 CFG_TEXT_DEVICE_NAME_LONG);
}

TEST(FieldRules, RefusedCharacterNamesFieldAndCharacter) {
    EXPECT_EQ(cfgTextOutsideWire("deviceName", 0x20000),
              "设备名称含有读卡器不能保存的字符 U+20000");
    EXPECT_EQ(cfgTextOutsideWire("wifiPassword", 0x1F600),
              "WIFI密码含有读卡器不能保存的字符 U+1F600");
}

}  // namespace
