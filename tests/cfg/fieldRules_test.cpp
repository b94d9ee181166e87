// The pages' checks before Apply sends a record: order and messages.
#include <gtest/gtest.h>

#include <functional>

#include "fieldRules.h"

namespace {

// Starts from a page that passes every check, spoils one or two of its fields and compares the
// message from cfgCheckPage with the one expected. Where two fields are spoiled, the message shows
// which check comes first, so these rows fix the order of the checks. Other rows spoil a field
// that does not count in that mode or on that page and expect no message.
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

// One row: the page to start from, what to change on it, and the outcome.
struct Case {
    const char* name;
    int kind;
    int mode;
    // Works on the row's own copy of the complete page, so changes do not carry over to later
    // rows.
    std::function<void(PageValues&)> change;
    const char* message;  // nullptr: passes
};

TEST(FieldRules, FirstFailedCheckGivesItsMessage) {
    const Case cases[] = {
        {"complete, mode 1", KIND_RS485, 1, [](PageValues&) {}, nullptr},
        {"complete, mode 0", KIND_WIFI, 0, [](PageValues&) {}, nullptr},
        {"platform IP blank", KIND_RS485, 1,
         [](PageValues& v) {
             // Both the address and the port are blank, and the address is reported. An address
             // counts as blank only with no field filled; the next row passes with one.
             v.platformIp = filled(0);
             v.platformPort = "";
         },
         CFG_TEXT_PLATFORM_IP_BAD},
        {"one IP field is enough", KIND_RS485, 1, [](PageValues& v) { v.platformIp = filled(1); },
         nullptr},
        {"port before name", KIND_RS485, 1,
         [](PageValues& v) {
             // Any text satisfies the port check, even one that is not a number; only an empty one
             // is refused.
             v.platformPort = "";
             v.deviceName = "";
         },
         CFG_TEXT_PLATFORM_PORT_EMPTY},
        {"port that is no number passes", KIND_RS485, 1,
         [](PageValues& v) { v.platformPort = "x"; }, nullptr},
        {"name before password", KIND_SINGLE_ANTENNA, 1,
         [](PageValues& v) {
             v.deviceName = "";
             v.devicePassword = "";
         },
         CFG_TEXT_DEVICE_NAME_EMPTY},
        {"password before addresses", KIND_SINGLE_ANTENNA, -1,
         [](PageValues& v) {
             // Mode -1, no selection, is checked like mode 1: the device password is still
             // required.
             v.devicePassword = "";
             v.gateway = filled(0);
         },
         CFG_TEXT_DEVICE_PASSWORD_EMPTY},
        {"mode 0 ignores the platform set", KIND_RS485, 0,
         [](PageValues& v) {
             // In mode 0 neither the platform address nor the device name is looked at, so both
             // may be blank.
             v.platformIp = filled(0);
             v.deviceName = "";
         },
         nullptr},
        {"gateway blank", KIND_RS485, 0, [](PageValues& v) { v.gateway = filled(0); },
         CFG_TEXT_IP_BAD},
        {"addresses before device ID", KIND_RS485, 0,
         [](PageValues& v) {
             v.subnetMask = filled(0);
             v.deviceId = "";
         },
         CFG_TEXT_IP_BAD},
        {"DHCP skips the addresses", KIND_WIFI, 0,
         [](PageValues& v) {
             // The address is blank but DHCP is on, so the WIFI page passes.
             v.dhcp = true;
             v.ipAddress = filled(0);
         },
         nullptr},
        {"DHCP box only exists on the WIFI page", KIND_RS485, 0,
         [](PageValues& v) {
             // The same change on the RS485 page fails, since the DHCP flag counts for the WIFI
             // kind alone.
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
             // Mode 0 asks for the device ID too, but after the WIFI texts, so the password
             // message wins.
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
    };
    for (const Case& c : cases) {
        PageValues v = complete(c.kind, c.mode);
        c.change(v);
        const char* got = cfgCheckPage(v);
        // EXPECT_STREQ takes two null pointers as equal and a null against a text as different, so
        // passing rows need no branch of their own.
        EXPECT_STREQ(got, c.message) << c.name;
    }
}

}  // namespace
