// The pages' part in profiles and port lists: a page's settings read whole,
// values shown without a send, and the port list refreshed on drop-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cfgPageLogic.h"
#include "pageRecorders.h"
#include "readerProfile.h"
#include "simSerialReader.h"

namespace {

using Bytes = std::vector<uint8_t>;

DeviceInfo replyOf(int kind, const Bytes& record) {
    DeviceInfo info;
    info.kind = uint32_t(kind);
    info.version = 2;
    std::memcpy(info.payload, "SIM V2.1", 8);
    info.payload[CFG_INFO_KIND_AT] = uint8_t(kind);
    std::memcpy(info.payload + CFG_PAYLOAD_RECORD_AT, record.data(), record.size());
    info.payloadLength = uint32_t(CFG_PAYLOAD_RECORD_AT + record.size());
    return info;
}

Bytes recordOf(const PageValues& v) {
    uint8_t area[CFG_RECORD_AREA];
    return Bytes(area, area + cfgWriteRecord(v, WaitLogin{}, area));
}

struct Page {
    FakeControls c;
    FakeLink link;
    CfgPageState s;
    DeviceInfo info;
    explicit Page(const DeviceInfo& reply) : info(reply) {
        link.ports = 1u << 2;
        s.kind = int(reply.kind);
        cfgConfigPageInit(s, c, link, info);
    }
};

}  // namespace

// Shown values are what Apply then sends, and what the page's settings read
// back; the reader's own device ID stays in mode 1, its login in mode 0.
TEST(PageProfile, ShownValuesAreWhatApplySends) {
    for (int kind = KIND_RS485; kind <= KIND_WIFI; ++kind) {
        for (int mode : {1, 0}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " mode " + std::to_string(mode));
            Page page(replyOf(kind, simInitialRecord(kind)));
            ReaderSettings want = cfgPageSettings(page.s, page.c, page.info);
            std::string error;
            for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                     {"connectMode", std::to_string(mode)},
                     {"deviceName", "site-a"},
                     {"platformIp", "10.1.2.3"},
                     {"platformPort", "9900"},
                     {"gateway", "192.168.1.254"},
                     {"antenna1Baud", "38400"},
                     {"deviceId", "77"},
                     {"wifiName", "site-wifi"},
                     {"dhcp", "0"}}) {
                if (readerFindField(want.kind, name)) {
                    ASSERT_TRUE(readerSetField(want, name, value, &error)) << error;
                }
            }
            ASSERT_TRUE(readerSetSecret(want, "devicePassword", "pw-2", &error));
            cfgPageShow(page.s, page.c, want.page);
            EXPECT_TRUE(page.link.frames.empty());

            // The fields the mode shows read back as shown; the hidden ones
            // come from the reply (see the next test).
            const ReaderSettings shown = cfgPageSettings(page.s, page.c, page.info);
            const std::vector<std::string> hidden =
                mode == 1 ? std::vector<std::string>{"deviceId"}
                          : std::vector<std::string>{"deviceName", "devicePassword", "platformIp",
                                                     "platformPort"};
            for (const FieldDef& f : readerFields(want.kind)) {
                if (std::find(hidden.begin(), hidden.end(), f.name) != hidden.end()) continue;
                EXPECT_EQ(readerFieldValue(shown, f.name), readerFieldValue(want, f.name))
                    << f.name;
            }
            cfgPageApply(page.s, page.c, page.link, WaitLogin{});
            ASSERT_EQ(page.link.frames.size(), 1u);
            EXPECT_EQ(page.link.frames[0], recordOf(want.page));
            EXPECT_EQ(page.c.at[IDC_DEVICE].text, mode == 1 ? "site-a" : "77");
            EXPECT_EQ(page.c.at[IDC_PLATFORM_IP].visible, mode == 1);
        }
    }
}

// Mode 1 hides the device ID and mode 0 the platform: the page's settings
// take those from the reply, so a saved profile holds the reader's values.
TEST(PageProfile, SettingsTakeWhatTheModeHidesFromTheReply) {
    Page page(replyOf(KIND_RS485, simInitialRecord(KIND_RS485)));
    ReaderSettings r = cfgPageSettings(page.s, page.c, page.info);
    EXPECT_EQ(readerFieldValue(r, "deviceId"), "1001");
    EXPECT_EQ(readerFieldValue(r, "deviceName"), "dev001");

    page.c.listSelect(IDC_MODE, 0);
    cfgPageModeList(page.s, page.c, page.info);
    r = cfgPageSettings(page.s, page.c, page.info);
    EXPECT_EQ(readerFieldValue(r, "connectMode"), "0");
    EXPECT_EQ(readerFieldValue(r, "deviceId"), "1001");
    EXPECT_EQ(readerFieldValue(r, "platformIp"), "192.168.1.100");
    EXPECT_EQ(readerFieldValue(r, "devicePassword"), "602417");
}

// DHCP shown: the address lists are blank and cannot be typed into, as a
// click on the box leaves them.
TEST(PageProfile, DhcpShownAsTheBoxLeavesTheAddresses) {
    Page page(replyOf(KIND_WIFI, simInitialRecord(KIND_WIFI)));
    ReaderSettings r = cfgPageSettings(page.s, page.c, page.info);
    std::string error;
    ASSERT_TRUE(readerSetField(r, "dhcp", "1", &error));
    cfgPageShow(page.s, page.c, r.page);
    EXPECT_TRUE(page.c.at[IDC_DHCP].checked);
    for (int id : {IDC_IP_ADDRESS, IDC_SUBNET_MASK, IDC_GATEWAY})
        EXPECT_FALSE(page.c.at[id].enabled) << id;
    EXPECT_EQ(page.c.shownAddress(IDC_SUBNET_MASK), "");
    EXPECT_EQ(page.c.shownAddress(IDC_GATEWAY), "");
}

// The list is filled anew at each drop-down: new ports appear, gone ones go,
// the chosen port stays chosen while it is there.
TEST(PageProfile, DropDownRefreshesThePortListKeepingTheChoice) {
    FakeControls c;
    FakeLink link;
    CfgPageState s;
    link.ports = (1u << 2) | (1u << 9);  // COM3, COM10
    cfgPortPageInit(s, c, link);
    c.listSelect(IDC_PORT_LIST, 1);  // COM3

    link.morePorts = {"COM40"};
    cfgPagePortDropDown(s, c, link);
    EXPECT_EQ(c.at[IDC_PORT_LIST].entries, (std::vector<std::string>{"COM10", "COM3", "COM40"}));
    EXPECT_EQ(c.at[IDC_PORT_LIST].text, "COM3");

    link.ports = 1u << 9;  // COM3 unplugged
    cfgPagePortDropDown(s, c, link);
    EXPECT_EQ(c.at[IDC_PORT_LIST].entries, (std::vector<std::string>{"COM10", "COM40"}));
    EXPECT_EQ(c.at[IDC_PORT_LIST].selection, 0);

    link.ports = 0;
    link.morePorts.clear();
    cfgPagePortDropDown(s, c, link);
    EXPECT_TRUE(c.at[IDC_PORT_LIST].entries.empty());
    EXPECT_EQ(c.at[IDC_PORT_LIST].selection, -1);
}
