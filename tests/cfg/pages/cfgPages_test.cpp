// The pages' behaviour over recorded controls: port handling and the reply
// time-out, filling a configuration page from a reply, the mode list, the
// eye, DHCP, and what Apply sends or says.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cfgFrameThread.h"
#include "cfgLinkEvents.h"
#include "cfgPageLogic.h"
#include "fieldRules.h"
#include "pageRecorders.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The settings a reader reports: mode 1 and every field set.
PageValues readerSettings(int kind) {
    PageValues v;
    v.pageKind = kind;
    v.modeSelection = 1;
    v.deviceName = "dev001";
    v.devicePassword = "pw-602417";
    // The 4 after the octets is the number of filled fields; an address with fewer is refused by
    // Apply.
    v.platformIp = {{{10, 0, 0, 9}}, 4};
    v.platformPort = "8800";
    v.ipAddress = {{{192, 168, 1, 195}}, 4};
    v.subnetMask = {{{255, 255, 255, 0}}, 4};
    v.gateway = {{{192, 168, 1, 1}}, 4};
    // Rates are list positions, not speeds: 1 is 19200, 2 is 38400, 3 is 57600. They differ from
    // each other so that a list filled from the wrong byte shows.
    v.rs485Baud = 1;
    v.antenna0Baud = 2;
    v.antenna1Baud = 3;
    v.dualAntenna = true;
    v.wifiName = "plant-wifi";
    v.wifiPassword = "wifi-secret";
    return v;
}

// cfgWriteRecord returns how many bytes it wrote, and only that much of the area is kept, since
// the length of a record depends on the page kind.
Bytes recordOf(const PageValues& v) {
    uint8_t area[CFG_RECORD_AREA];
    return Bytes(area, area + cfgWriteRecord(v, WaitLogin{}, area));
}

// A device-information reply as the frame thread hands it over.
DeviceInfo reply(int kind, Bytes record, uint32_t version = 2, int32_t deviceId = -2,
                 const std::string& portName = "COM3") {
    // The ID is written over the record's own, high byte first: -2 becomes FF FF FF FE. Its place
    // differs on the WIFI record. The record comes by value, so the caller's copy keeps its old
    // ID.
    const size_t idAt = kind == KIND_WIFI ? REC_WIFI_DEVICE_ID : REC_DEVICE_ID;
    for (int i = 0; i < 4; ++i)
        record[idAt + size_t(i)] = uint8_t(uint32_t(deviceId) >> (24 - 8 * i));
    DeviceInfo info;
    info.portName = portName;
    info.kind = uint32_t(kind);
    info.version = version;
    std::memcpy(info.payload, "SIM V2.1", 8);
    info.payload[CFG_INFO_KIND_AT] = uint8_t(kind);
    std::memcpy(info.payload + CFG_PAYLOAD_RECORD_AT, record.data(), record.size());
    info.payloadLength = uint32_t(CFG_PAYLOAD_RECORD_AT + record.size());
    return info;
}

// The front end's part in the time-out: the link's noAnswer goes to the page.
class PageEvents : public CfgLinkEvents {
  public:
    // Must be set before the link can report a time-out: calling an empty std::function throws.
    std::function<void()> noAnswerTo;
    void deviceInfo(const DeviceInfo&) override {}
    void setAcknowledged() override {}
    void readerTooOld() override {}
    void noAnswer() override { noAnswerTo(); }
};

// Joins a page state, recorded controls and a recorded link, and offers the operator's actions as
// short calls. The link's countdown, its event receiver and the wait login live outside the
// fixture, so SetUp puts them into a known state before each test.
class PageTest : public ::testing::Test {
  public:
    void SetUp() override {
        cfgLinkReset();
        events.noAnswerTo = [this] { cfgPageNoAnswer(s, c, link); };
        cfgSetLinkEvents(&events);
        cfgWaitLogin() = WaitLogin{};
        link.ports = (1u << 2) | (1u << 9);  // COM3, COM10: listed as "COM10", "COM3"
    }
    void TearDown() override { cfgLinkReset(); }

    void portPage() {
        s.kind = KIND_PORT_PAGE;
        cfgPortPageInit(s, c, link);
    }
    // The reply is kept in info because the mode list and a repeated initialisation read it again
    // later.
    void configPage(const DeviceInfo& reply) {
        info = reply;
        s.kind = int(reply.kind);
        cfgConfigPageInit(s, c, link, info);
    }
    void configPage(int kind, uint8_t mode = 1) {
        PageValues v = readerSettings(kind);
        v.modeSelection = mode;
        Bytes rec = recordOf(v);
        if (mode == 0) {  // the reader still reports its name and password
            // In mode 0 the record's name field takes the wait login, which recordOf leaves empty,
            // so the name is put in by hand. strncpy fills the rest of the 32 bytes with zeros.
            std::strncpy(reinterpret_cast<char*>(&rec[REC_DEVICE_NAME]), "dev001", 32);
        }
        configPage(reply(kind, rec));
    }
    void press() { cfgPagePortButton(s, c, link); }
    // Plays the timer by hand, so no test has to wait. A wait starts at 3, so the third call is
    // the one that runs out.
    void tick(int n) {
        for (int i = 0; i < n; ++i) cfgPageTick(link);
    }
    // Selecting an entry changes only the recorded control; the page reacts when its handler is
    // called, as it would on a notification.
    void selectMode(int entry) {
        c.listSelect(IDC_MODE, entry);
        cfgPageModeList(s, c, info);
    }
    void apply() { cfgPageApply(s, c, link, cfgWaitLogin()); }
    std::vector<std::string> messageTexts() {
        std::vector<std::string> out;
        for (const auto& m : c.messages) out.push_back(m.text);
        return out;
    }

    PageEvents events;
    FakeControls c;
    FakeLink link;
    CfgPageState s;
    DeviceInfo info;
};

// Shown in mode 1 and hidden in mode 0. IDC_DEVICE is not among them because both modes use it,
// for the name in one and the ID in the other.
const int PLATFORM_SET[] = {IDC_PASSWORD_LABEL,    IDC_DEVICE_PASSWORD, IDC_EYE,
                            IDC_PLATFORM_IP_LABEL, IDC_PLATFORM_IP,     IDC_PLATFORM_PORT_LABEL,
                            IDC_PLATFORM_PORT};

// Port page

TEST_F(PageTest, PortPageListsTheFreePortsSelectsTheFirstAndOpensItOnThePress) {
    portPage();
    EXPECT_EQ(c.at[IDC_PORT_LIST].entries, (std::vector<std::string>{"COM10", "COM3"}));
    EXPECT_EQ(c.at[IDC_PORT_LIST].selection, 0);
    EXPECT_EQ(c.becameCurrent, 1);
    EXPECT_FALSE(s.portOpen);

    press();
    EXPECT_EQ(link.opened, (std::vector<std::string>{"\\\\.\\COM10"}));
    EXPECT_EQ(link.requests, 1);
    // The countdown already stands at 3 when the request goes out. Were it set after the send, a
    // quick reply could clear it first and the page would then report a reader that had answered.
    EXPECT_EQ(link.countdownAtSend, (std::vector<int32_t>{3}));
    EXPECT_TRUE(s.portOpen);
    EXPECT_TRUE(c.timerRunning);
    EXPECT_EQ(c.at[IDC_PORT_BUTTON].text, "关闭串口");
    EXPECT_FALSE(c.at[IDC_PORT_LIST].enabled);
    EXPECT_TRUE(c.messages.empty());
}

TEST_F(PageTest, PortPageInitialisedAgainListsEachPortOnce) {
    portPage();
    press();
    // The list already has entries, so the second initialisation must leave it alone: COM5 stays
    // out and COM3 and COM10 are not doubled.
    link.ports |= 1u << 4;  // COM5 appears meanwhile
    cfgPortPageInit(s, c, link);
    EXPECT_EQ(c.at[IDC_PORT_LIST].entries, (std::vector<std::string>{"COM10", "COM3"}));
    EXPECT_EQ(c.at[IDC_PORT_LIST].selection, 0);
    EXPECT_FALSE(s.portOpen);
}

// The list is sorted as text, not by port number: the index the reply hands
// over names the port the operator chose on the port page.
TEST_F(PageTest, PortChosenOnThePortPageIsTheOneTheConfigurationPageReopens) {
    link.ports = (1u << 1) | (1u << 9) | (1u << 20);  // COM2, COM10, COM21
    portPage();
    EXPECT_EQ(c.at[IDC_PORT_LIST].entries, (std::vector<std::string>{"COM10", "COM2", "COM21"}));
    // Position 1 is COM2 in text order but would be COM10 in number order, so a page counting by
    // port number would reopen the wrong one.
    c.listSelect(IDC_PORT_LIST, 1);
    press();

    // The configuration page gets controls of its own; the port name in the reply is what ties it
    // to the choice made on the port page. Hence two opens of the same path: one by each page.
    FakeControls page;
    CfgPageState pageState;
    pageState.kind = KIND_RS485;
    const DeviceInfo answer = reply(KIND_RS485, recordOf(readerSettings(KIND_RS485)), 2, -2,
                                    c.text(IDC_PORT_LIST, CFG_PORT_NAME_MAX));
    cfgConfigPageInit(pageState, page, link, answer);
    EXPECT_EQ(page.at[IDC_PORT_LIST].text, "COM2");
    EXPECT_EQ(link.opened, (std::vector<std::string>{"\\\\.\\COM2", "\\\\.\\COM2"}));
}

// Between the port page's list and the reply, ports come and go: the page
// reopens the port that was asked, by name, or shows itself closed.
TEST_F(PageTest, ConfigurationPageReopensTheAskedPortByNameOrShowsItClosed) {
    struct Case {
        const char* what;
        uint32_t portsAtReply;  // COM1..COM32 by bit
        const char* asked;
        bool opens;
        const char* message;  // nullptr: none
    };
    // Bit n-1 stands for COMn, so COM5 is 1u << 4.
    const uint32_t COM3 = 1u << 2, COM4 = 1u << 3, COM5 = 1u << 4;
    const Case cases[] = {
        {"COM4 plugged in", COM3 | COM4 | COM5, "COM5", true, nullptr},
        {"typed, never listed", COM3 | COM5, "COM40", true, nullptr},
        {"unplugged", COM3 | COM4, "COM5", false, "串口已不存在，请重新选择串口"},
        {"listed, taken by another program", COM3 | COM5, "COM5", false, "打开串口失败"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c = FakeControls{};
        s = CfgPageState{};
        link = FakeLink{};
        link.ports = COM3 | COM5;
        portPage();
        // COM40 is not in the list, so the search gives a negative index, nothing is selected, and
        // the name is typed instead, as an operator can do.
        const int listed = c.listFind(IDC_PORT_LIST, k.asked);
        c.listSelect(IDC_PORT_LIST, listed);
        if (listed < 0) c.type(IDC_PORT_LIST, k.asked);
        press();

        FakeControls page;
        CfgPageState pageState;
        pageState.kind = KIND_RS485;
        link.ports = k.portsAtReply;
        // Set only after the press, so the port page's own open succeeds and just the reopening
        // can fail.
        link.openSucceeds = k.opens;
        DeviceInfo answer = reply(KIND_RS485, recordOf(readerSettings(KIND_RS485)), 2, -2,
                                  c.text(IDC_PORT_LIST, CFG_PORT_NAME_MAX));
        cfgConfigPageInit(pageState, page, link, answer);

        const std::string path = std::string("\\\\.\\") + k.asked;
        // The open is tried by name even for an unplugged port. Only after it fails does the list
        // decide the message: a port no longer listed is reported as gone, a listed one as not
        // opened. COM40, unlisted but opening, gives no message.
        EXPECT_EQ(link.opened, (std::vector<std::string>{path, path}));
        EXPECT_EQ(page.at[IDC_PORT_LIST].text, k.asked);
        // The reply's values are shown even if the port stays closed; the controls are then
        // locked, as checked below.
        EXPECT_EQ(page.at[IDC_VERSION].text, "SIM V2.1");
        EXPECT_EQ(page.shownAddress(IDC_IP_ADDRESS), "192.168.1.195");
        EXPECT_EQ(pageState.portOpen, k.opens);
        EXPECT_EQ(page.timerRunning, k.opens);
        EXPECT_EQ(page.at[IDC_PORT_LIST].enabled, !k.opens);
        EXPECT_EQ(page.at[IDC_PORT_BUTTON].text, k.opens ? "关闭串口" : "打开串口");
        // Settings can be edited exactly when the port is open, since Apply has nowhere to send
        // them otherwise.
        for (int id : {IDC_IP_ADDRESS, IDC_MODE, IDC_DEVICE, IDC_PLATFORM_IP, IDC_APPLY})
            EXPECT_EQ(page.at[id].enabled, k.opens) << id;
        ASSERT_EQ(page.messages.size(), k.message ? 1u : 0u);
        if (k.message) {
            EXPECT_EQ(page.messages[0].text, k.message);
            EXPECT_FALSE(page.messages[0].captioned);
        }
    }
}

TEST_F(PageTest, PortThatCannotBeOpenedIsReportedWithoutCaptionAndNothingChanges) {
    link.ports = 0;
    portPage();
    link.openSucceeds = false;
    press();
    EXPECT_EQ(link.opened, (std::vector<std::string>{"\\\\.\\"}));  // empty list, empty name
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages[0].text, "打开串口失败");
    EXPECT_FALSE(c.messages[0].captioned);
    // A failed open must end there: no request goes out and no timer starts, or a time-out message
    // would follow the first one.
    EXPECT_EQ(link.requests, 0);
    EXPECT_FALSE(s.portOpen);
    EXPECT_FALSE(c.timerRunning);
    EXPECT_TRUE(c.at[IDC_PORT_LIST].enabled);
}

TEST_F(PageTest, SilentReaderIsReportedOnceOnTheThirdTickAndThePortCloses) {
    portPage();
    press();
    // Two ticks take the countdown from 3 to 1, still silent; the next one brings it to 0 and
    // reports.
    tick(2);
    EXPECT_TRUE(c.messages.empty());
    tick(1);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"不能和设备正常通信，请检查设备是否上电"}));
    EXPECT_FALSE(c.messages[0].captioned);
    EXPECT_EQ(link.closes, 1);
    EXPECT_FALSE(s.portOpen);
    EXPECT_FALSE(c.timerRunning);
    EXPECT_EQ(c.at[IDC_PORT_BUTTON].text, "打开串口");
    EXPECT_TRUE(c.at[IDC_PORT_LIST].enabled);
    // A countdown at 0 is not counted further, so the message is not repeated.
    tick(5);
    EXPECT_EQ(c.messages.size(), 1u);
}

TEST_F(PageTest, ReplyClearingTheCountdownEndsTheWait) {
    portPage();
    press();
    tick(1);
    // Clears the countdown without a time-out. The five ticks that follow find nothing to count,
    // and the port stays open for use.
    cfgReplyEnd();  // the frame thread took a reply
    tick(5);
    EXPECT_TRUE(c.messages.empty());
    EXPECT_EQ(link.closes, 0);
}

TEST_F(PageTest, PressWhileWaitingClosesAtOnceAndTheNextOpenWaitsAnew) {
    portPage();
    press();
    // One tick is left when the port is closed. If the next open carried on from there, its first
    // tick would report silence; it starts at 3 again, so two more ticks stay quiet.
    tick(2);
    press();
    EXPECT_EQ(link.closes, 1);
    EXPECT_FALSE(c.timerRunning);
    press();
    EXPECT_EQ(link.countdownAtSend, (std::vector<int32_t>{3, 3}));
    tick(2);
    EXPECT_TRUE(c.messages.empty());
}

// The port button toggles, while cfgPageClosePort only closes: on a closed port it must neither
// open it nor call the link. So just the second call is counted as a close.
TEST_F(PageTest, CloseOnlyPressLeavesAClosedPortClosed) {
    portPage();
    cfgPageClosePort(s, c, link);
    EXPECT_TRUE(link.opened.empty());
    EXPECT_EQ(link.requests, 0);
    press();
    cfgPageClosePort(s, c, link);
    EXPECT_EQ(link.closes, 1);
    EXPECT_FALSE(s.portOpen);
}

TEST_F(PageTest, ReplyArrivingWhileTheTimeOutIsShownKeepsThePortItReopened) {
    configPage(KIND_RS485);
    // The page came up with its port open and nothing asked, so this press closes it and the next
    // opens it and sends a request, which starts the wait.
    press();
    press();  // asks again
    tick(2);
    // Runs while the message box is up. A Windows message box keeps handling messages, so a reply
    // can re-initialise the page before the time-out handler goes on.
    c.whileBoxOpen = [&] {
        cfgReplyEnd();
        cfgConfigPageInit(s, c, link, info);
    };
    tick(1);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"不能和设备正常通信，请检查设备是否上电"}));
    // The time-out's own close must come after the box and be dropped if the page was initialised
    // meanwhile. Closing regardless would make this 2 and shut the port that the reply had just
    // reopened.
    EXPECT_EQ(link.closes, 1);  // the operator's close only
    EXPECT_TRUE(s.portOpen);
    EXPECT_TRUE(c.timerRunning);
    EXPECT_TRUE(c.at[IDC_APPLY].enabled);
}

// Configuration pages: initialisation

TEST_F(PageTest, EveryKindFillsItsControlsFromTheReply) {
    struct Case {
        int kind;
        std::vector<std::pair<int, int>> rateSelections;
        bool dual;
    };
    // Positions expected from readerSettings: 1 for RS485, 2 for the first antenna, 3 for the
    // second.
    const Case cases[] = {
        {KIND_RS485, {{IDC_RS485_BAUD, 1}, {IDC_ANTENNA0_BAUD, 2}, {IDC_ANTENNA1_BAUD, 3}}, true},
        // The single-antenna page shows the second antenna's byte in list 1013.
        {KIND_SINGLE_ANTENNA, {{IDC_ANTENNA0_BAUD, 3}}, false},
        {KIND_WIFI, {{IDC_ANTENNA0_BAUD, 2}, {IDC_ANTENNA1_BAUD, 3}}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        c = FakeControls{};
        s = CfgPageState{};
        link = FakeLink{};
        link.ports = (1u << 2) | (1u << 9);
        configPage(k.kind);

        EXPECT_EQ(c.becameCurrent, 1);
        // The reply names COM3, which stands second behind COM10 in text order.
        EXPECT_EQ(c.at[IDC_PORT_LIST].selection, 1);
        EXPECT_EQ(link.opened, (std::vector<std::string>{"\\\\.\\COM3"}));
        // The reply is already in hand, so reopening the port must not ask the reader again.
        EXPECT_EQ(link.requests, 0);
        EXPECT_TRUE(s.portOpen);
        EXPECT_TRUE(c.timerRunning);
        EXPECT_FALSE(c.at[IDC_PORT_LIST].enabled);
        EXPECT_EQ(c.at[IDC_VERSION].text, "SIM V2.1");
        EXPECT_EQ(c.at[IDC_PORT_BUTTON].text, "关闭串口");

        EXPECT_EQ(c.shownAddress(IDC_IP_ADDRESS), "192.168.1.195");
        EXPECT_EQ(c.shownAddress(IDC_SUBNET_MASK), "255.255.255.0");
        EXPECT_EQ(c.shownAddress(IDC_GATEWAY), "192.168.1.1");
        for (auto [id, sel] : k.rateSelections) {
            EXPECT_EQ(c.at[id].entries, (std::vector<std::string>{"9600", "19200", "38400", "57600",
                                                                  "115200（默认）"}));
            EXPECT_EQ(c.at[id].selection, sel) << id;
            EXPECT_TRUE(c.at[id].enabled);
        }
        // Presence is tested with count, because at[] on a map creates the control it looks for. A
        // page must not touch controls its kind does not have.
        EXPECT_EQ(c.at.count(IDC_RS485_BAUD) > 0, k.kind == KIND_RS485);
        EXPECT_EQ(c.at[IDC_DUAL_ANTENNA].checked, k.dual);

        // The position in this list is the record's mode value: 0 waits for the platform, 1
        // connects to it.
        EXPECT_EQ(c.at[IDC_MODE].entries,
                  (std::vector<std::string>{"等待平台连接（默认）", "主动连接平台"}));
        EXPECT_EQ(c.at[IDC_MODE].selection, 1);
        EXPECT_EQ(c.at[IDC_DEVICE_LABEL].text, "设备名称：");
        EXPECT_EQ(c.at[IDC_DEVICE].text, "dev001");
        EXPECT_EQ(c.at[IDC_DEVICE_PASSWORD].text, "pw-602417");
        EXPECT_EQ(c.at[IDC_DEVICE_PASSWORD].passwordChar, '*');
        EXPECT_TRUE(c.at[IDC_EYE].maskedPicture);
        EXPECT_EQ(c.shownAddress(IDC_PLATFORM_IP), "10.0.0.9");
        EXPECT_EQ(c.at[IDC_PLATFORM_PORT].text, "8800");
        for (int id : PLATFORM_SET) EXPECT_TRUE(c.at[id].visible) << id;
        EXPECT_TRUE(c.at[IDC_APPLY].enabled);

        if (k.kind == KIND_WIFI) {
            EXPECT_EQ(c.at[IDC_WIFI_NAME].text, "plant-wifi");
            EXPECT_EQ(c.at[IDC_WIFI_PASSWORD].text, "wifi-secret");
            EXPECT_EQ(c.at[IDC_WIFI_PASSWORD].passwordChar, '*');
            EXPECT_TRUE(c.at[IDC_WIFI_EYE].maskedPicture);
            EXPECT_TRUE(c.at[IDC_WIFI_EYE].enabled);
            EXPECT_FALSE(c.at[IDC_DHCP].checked);
        } else {
            EXPECT_EQ(c.at.count(IDC_WIFI_NAME), 0u);
            EXPECT_EQ(c.at.count(IDC_WIFI_EYE), 0u);
        }
    }
}

TEST_F(PageTest, Mode0ShowsTheDeviceIdFromReaderVersion2OnExceptOnTheWifiPage) {
    // Every reply here carries the ID -2. It is shown as "0" for a version 1 reader, except on the
    // WIFI page, which shows the ID from version 1 too. The negative value also proves the bytes
    // are read as signed: unsigned they would give 4294967294.
    struct Case {
        int kind;
        uint32_t version;
        const char* shown;
    } const cases[] = {
        {KIND_RS485, 1, "0"},           {KIND_RS485, 2, "-2"}, {KIND_SINGLE_ANTENNA, 1, "0"},
        {KIND_SINGLE_ANTENNA, 3, "-2"}, {KIND_WIFI, 1, "-2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.kind) + " v" + std::to_string(k.version));
        c = FakeControls{};
        s = CfgPageState{};
        PageValues v = readerSettings(k.kind);
        v.modeSelection = 0;
        configPage(reply(k.kind, recordOf(v), k.version));
        EXPECT_EQ(c.at[IDC_MODE].selection, 0);
        EXPECT_EQ(c.at[IDC_DEVICE_LABEL].text, "设备ID：");
        EXPECT_EQ(c.at[IDC_DEVICE].text, k.shown);
        for (int id : PLATFORM_SET) EXPECT_FALSE(c.at[id].visible) << id;
    }
}

TEST_F(PageTest, WifiReplyWithDhcpShowsOnlyTheAddressAndNoneEditable) {
    PageValues v = readerSettings(KIND_WIFI);
    Bytes rec = recordOf(v);
    // Set in the bytes and not in the settings, because a record written with DHCP on carries zero
    // addresses, and there would be no address left to show.
    rec[REC_DHCP] = 1;
    configPage(reply(KIND_WIFI, rec));
    EXPECT_TRUE(c.at[IDC_DHCP].checked);
    EXPECT_EQ(c.shownAddress(IDC_IP_ADDRESS), "192.168.1.195");
    EXPECT_EQ(c.shownAddress(IDC_SUBNET_MASK), "");
    EXPECT_EQ(c.shownAddress(IDC_GATEWAY), "");
    for (int id : {IDC_IP_ADDRESS, IDC_SUBNET_MASK, IDC_GATEWAY}) EXPECT_FALSE(c.at[id].enabled);
}

TEST_F(PageTest, LaterReplyRefillsThePageWithoutAddingListEntriesAgain) {
    configPage(KIND_RS485);
    c.type(IDC_DEVICE, "typed");
    PageValues v = readerSettings(KIND_RS485);
    v.deviceName = "second";
    Bytes rec = recordOf(v);
    // The list has positions 0 to 4, so 7 must leave nothing selected instead of keeping the 2
    // from the first reply.
    rec[REC_ANTENNA0_BAUD] = 7;  // no such rate
    configPage(reply(KIND_RS485, rec));
    EXPECT_EQ(c.at[IDC_DEVICE].text, "second");
    EXPECT_EQ(c.at[IDC_ANTENNA0_BAUD].selection, -1);
    // Lists are filled once: five rates, two modes and two ports after two replies, not twice as
    // many.
    EXPECT_EQ(c.at[IDC_ANTENNA0_BAUD].entries.size(), 5u);
    EXPECT_EQ(c.at[IDC_MODE].entries.size(), 2u);
    EXPECT_EQ(c.at[IDC_PORT_LIST].entries.size(), 2u);
}

// Configuration pages: port button

TEST_F(PageTest, CloseDisablesTheSettingsKeepingThemAndOpenClearsThemForTheNextReply) {
    configPage(KIND_WIFI);
    // Ticked so that the reopening below can show that this box, unlike the dual antenna one, is
    // not cleared.
    c.setChecked(IDC_DHCP, true);
    press();
    EXPECT_EQ(link.closes, 1);
    EXPECT_FALSE(c.timerRunning);
    EXPECT_EQ(c.at[IDC_PORT_BUTTON].text, "打开串口");
    EXPECT_TRUE(c.at[IDC_PORT_LIST].enabled);
    for (int id : {IDC_IP_ADDRESS, IDC_SUBNET_MASK, IDC_GATEWAY, IDC_ANTENNA0_BAUD,
                   IDC_ANTENNA1_BAUD, IDC_DUAL_ANTENNA, IDC_DUAL_WARNING, IDC_MODE, IDC_DEVICE,
                   IDC_DEVICE_PASSWORD, IDC_EYE, IDC_PLATFORM_IP, IDC_PLATFORM_PORT, IDC_APPLY,
                   IDC_WIFI_NAME, IDC_WIFI_PASSWORD, IDC_WIFI_EYE, IDC_DHCP})
        EXPECT_FALSE(c.at[id].enabled) << id;
    // Closing only locks the controls; their contents go when the port is opened again.
    EXPECT_EQ(c.at[IDC_DEVICE].text, "dev001");

    // Opening asks the reader anew, so old values are cleared first; left in place they could be
    // taken for those of a different reader on the same port.
    press();
    EXPECT_EQ(link.requests, 1);
    EXPECT_EQ(link.countdownAtSend.back(), 3);
    EXPECT_EQ(c.at[IDC_VERSION].text, "");
    for (int id : {IDC_IP_ADDRESS, IDC_SUBNET_MASK, IDC_GATEWAY})
        EXPECT_EQ(c.shownAddress(id), "") << id;
    for (int id : {IDC_ANTENNA0_BAUD, IDC_ANTENNA1_BAUD, IDC_MODE})
        EXPECT_EQ(c.at[id].selection, -1) << id;
    EXPECT_FALSE(c.at[IDC_DUAL_ANTENNA].checked);
    EXPECT_TRUE(c.at[IDC_DHCP].checked);
    EXPECT_EQ(c.at[IDC_WIFI_NAME].text, "");
    EXPECT_EQ(c.at[IDC_WIFI_PASSWORD].text, "");
    EXPECT_FALSE(c.at[IDC_DEVICE_LABEL].visible);
    EXPECT_FALSE(c.at[IDC_DEVICE].visible);
    for (int id : PLATFORM_SET) EXPECT_FALSE(c.at[id].visible) << id;
    EXPECT_FALSE(c.at[IDC_APPLY].enabled);  // until the reply re-initialises the page
}

// In mode 0 the platform controls are hidden, and closing skips them, so they stay enabled. Only
// the device field, which this mode shows, is locked.
TEST_F(PageTest, CloseInMode0LeavesTheHiddenPlatformSetAlone) {
    configPage(KIND_RS485, 0);
    press();
    EXPECT_FALSE(c.at[IDC_DEVICE].enabled);
    for (int id : {IDC_DEVICE_PASSWORD, IDC_EYE, IDC_PLATFORM_IP, IDC_PLATFORM_PORT})
        EXPECT_TRUE(c.at[id].enabled) << id;
}

// Mode list, eye, DHCP

TEST_F(PageTest, ModeListRefillsFromTheStoredReplyAndMasksThePasswordAgain) {
    configPage(reply(KIND_RS485, recordOf(readerSettings(KIND_RS485)), 1));
    // Typed text and the unmasked password are set up to be lost: the mode list fills the fields
    // from the stored reply, not from what the controls hold.
    c.type(IDC_DEVICE, "typed");
    c.type(IDC_DEVICE_PASSWORD, "typed");
    cfgPageEye(s, c, IDC_EYE);
    ASSERT_EQ(c.at[IDC_DEVICE_PASSWORD].passwordChar, 0);

    cfgPageModeList(s, c, info);  // any notification, selection still entry 1
    EXPECT_EQ(c.at[IDC_DEVICE].text, "dev001");
    EXPECT_EQ(c.at[IDC_DEVICE_PASSWORD].text, "pw-602417");
    EXPECT_EQ(c.at[IDC_DEVICE_PASSWORD].passwordChar, '*');
    EXPECT_TRUE(c.at[IDC_EYE].maskedPicture);
    EXPECT_TRUE(s.passwordMasked);

    // Entry 0 shows the stored ID even from a version-1 reader.
    selectMode(0);
    // The first fill of a page shows "0" for a version 1 reader; choosing the entry by hand shows
    // the ID as stored.
    EXPECT_EQ(c.at[IDC_DEVICE_LABEL].text, "设备ID：");
    EXPECT_EQ(c.at[IDC_DEVICE].text, "-2");
    for (int id : PLATFORM_SET) EXPECT_FALSE(c.at[id].visible) << id;

    selectMode(1);
    EXPECT_EQ(c.at[IDC_DEVICE_LABEL].text, "设备名称：");
    for (int id : PLATFORM_SET) EXPECT_TRUE(c.at[id].visible) << id;
}

// Each eye unmasks its own password only, writes back as much as Apply reads
// (29 characters of the device password, 31 of the WIFI password), and the
// next reply masks it again.
TEST_F(PageTest, EachEyeTogglesItsOwnPasswordAndTheNextReplyMasksItAgain) {
    struct Case {
        int eye, edit, otherEye, otherEdit;
        size_t kept;
    } const cases[] = {
        {IDC_EYE, IDC_DEVICE_PASSWORD, IDC_WIFI_EYE, IDC_WIFI_PASSWORD, 29},
        {IDC_WIFI_EYE, IDC_WIFI_PASSWORD, IDC_EYE, IDC_DEVICE_PASSWORD, 31},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.eye);
        c = FakeControls{};
        s = CfgPageState{};
        configPage(KIND_WIFI);
        // Longer than both limits, so the text written back shows where each is cut: 29 or 31
        // characters.
        c.type(k.edit, std::string(35, 'p'));
        cfgPageEye(s, c, k.eye);
        EXPECT_FALSE(cfgEyeMasked(s, k.eye));
        EXPECT_FALSE(c.at[k.eye].maskedPicture);
        EXPECT_EQ(c.at[k.edit].passwordChar, 0);
        EXPECT_EQ(c.at[k.edit].text, std::string(k.kept, 'p'));
        // Each password has its own masked state; toggling one must leave the other's picture and
        // mask character alone.
        EXPECT_TRUE(cfgEyeMasked(s, k.otherEye));
        EXPECT_TRUE(c.at[k.otherEye].maskedPicture);
        EXPECT_EQ(c.at[k.otherEdit].passwordChar, '*');

        cfgPageEye(s, c, k.eye);
        EXPECT_TRUE(cfgEyeMasked(s, k.eye));
        EXPECT_TRUE(c.at[k.eye].maskedPicture);
        EXPECT_EQ(c.at[k.edit].passwordChar, '*');

        cfgPageEye(s, c, k.eye);
        // The eye was left open just before, so the masking checked below comes from the
        // initialisation and not from a toggle.
        cfgConfigPageInit(s, c, link, info);
        EXPECT_TRUE(cfgEyeMasked(s, k.eye));
        EXPECT_TRUE(c.at[k.eye].maskedPicture);
        EXPECT_EQ(c.at[k.edit].passwordChar, '*');
    }
}

// Counting entries instead of reading them shows that the handler did not even create the WIFI
// controls.
TEST_F(PageTest, WifiEyeOnAPageWithoutWifiDoesNothing) {
    configPage(KIND_RS485);
    cfgPageEye(s, c, IDC_WIFI_EYE);
    EXPECT_EQ(c.at.count(IDC_WIFI_EYE), 0u);
    EXPECT_EQ(c.at.count(IDC_WIFI_PASSWORD), 0u);
}

TEST_F(PageTest, DhcpCheckedClearsAndLocksTheAddressesUncheckedFreesThemEmpty) {
    configPage(KIND_WIFI);
    c.setChecked(IDC_DHCP, true);
    // Changing the box does not touch the addresses; its handler does.
    cfgPageDhcp(s, c);
    for (int id : {IDC_IP_ADDRESS, IDC_SUBNET_MASK, IDC_GATEWAY}) {
        EXPECT_FALSE(c.at[id].enabled);
        EXPECT_EQ(c.shownAddress(id), "");
    }
    // Clearing the box unlocks the addresses but does not bring the old ones back. Apply refuses
    // the page until they are typed in again.
    c.setChecked(IDC_DHCP, false);
    cfgPageDhcp(s, c);
    for (int id : {IDC_IP_ADDRESS, IDC_SUBNET_MASK, IDC_GATEWAY}) {
        EXPECT_TRUE(c.at[id].enabled);
        EXPECT_EQ(c.shownAddress(id), "");
    }
}

// Apply

TEST_F(PageTest, ApplyOnAnUneditedPageSendsBackWhatTheReaderReported) {
    for (int kind : {KIND_RS485, KIND_SINGLE_ANTENNA, KIND_WIFI}) {
        SCOPED_TRACE(kind);
        c = FakeControls{};
        s = CfgPageState{};
        link = FakeLink{};
        // Kept with ID 0: reply() puts -2 into its own copy only, so the page sees -2 while the
        // comparison below expects 0.
        const Bytes reported = recordOf(readerSettings(kind));
        configPage(reply(kind, reported));
        apply();
        EXPECT_TRUE(c.messages.empty());
        ASSERT_EQ(link.frames.size(), 1u);
        // Mode 1 sends deviceId as 0, which is how the reported record was built.
        EXPECT_EQ(link.frames[0], reported);
        EXPECT_EQ(link.countdownAtSend, (std::vector<int32_t>{3}));
    }
}

// A page filled from another kind's reply (another reader on the port) never
// sends its record: that reader would ignore it and look dead.
TEST_F(PageTest, ApplyAfterAReplyOfAnotherKindSendsNothing) {
    for (int kind : {KIND_RS485, KIND_SINGLE_ANTENNA}) {
        SCOPED_TRACE(kind);
        c = FakeControls{};
        s = CfgPageState{};
        link = FakeLink{};
        // Set by hand because configPage would take the kind from the reply, and the page and the
        // reply would then agree.
        s.kind = kind;
        info = reply(KIND_WIFI, recordOf(readerSettings(KIND_WIFI)));
        cfgConfigPageInit(s, c, link, info);
        apply();
        EXPECT_TRUE(link.frames.empty());
        EXPECT_EQ(messageTexts(),
                  std::vector<std::string>{"设备类型与当前页面不符，请重新打开串口"});
    }
}

TEST_F(PageTest, Mode0ApplyWritesTheWaitLoginAndTheTypedDeviceId) {
    configPage(KIND_RS485);
    // In mode 0 the name and password fields of the record carry this login and not the reader's
    // "dev001". It is read at Apply, so setting it after the page was filled is early enough.
    cfgWaitLogin() = WaitLogin{"ops", "pw9"};
    selectMode(0);
    c.type(IDC_DEVICE, "1234");
    apply();
    ASSERT_EQ(link.frames.size(), 1u);
    const Bytes& r = link.frames[0];
    EXPECT_EQ(r[REC_CONNECT_MODE], 0);
    // Built from a char pointer, the string ends at the first zero byte, so these two checks also
    // need the fields to be closed by a zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[REC_DEVICE_NAME])), "ops");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[REC_DEVICE_PASSWORD])), "pw9");
    // Four address bytes and two port bytes, all zero, since mode 0 has no platform.
    EXPECT_EQ(Bytes(r.begin() + REC_PLATFORM_IP, r.begin() + REC_PLATFORM_PORT + 2), Bytes(6, 0));
    // 1234 is 0x04D2, stored high byte first in the last four bytes of the record.
    EXPECT_EQ(Bytes(r.begin() + REC_DEVICE_ID, r.end()), (Bytes{0x00, 0x00, 0x04, 0xD2}));
}

TEST_F(PageTest, SingleAntennaListWritesTheSecondAntennaByte) {
    configPage(KIND_SINGLE_ANTENNA);
    c.listSelect(IDC_ANTENNA0_BAUD, 1);
    apply();
    ASSERT_EQ(link.frames.size(), 1u);
    // The page has one rate list but the record has two antenna bytes. The choice goes to the
    // second and the first stays 0, matching how the page is filled.
    EXPECT_EQ(link.frames[0][REC_ANTENNA0_BAUD], 0);
    EXPECT_EQ(link.frames[0][REC_ANTENNA1_BAUD], 1);
}

TEST_F(PageTest, WifiWithDhcpSendsZeroAddressesWhateverTheControlsShow) {
    configPage(KIND_WIFI);
    c.setChecked(IDC_DHCP, true);  // checked without its handler: the controls keep addresses
    apply();
    ASSERT_EQ(link.frames.size(), 1u);
    const Bytes& r = link.frames[0];
    EXPECT_EQ(r.size(), 157u);
    EXPECT_EQ(r[REC_DHCP], 1);
    // Address, mask and gateway lie next to each other, four bytes each. The box alone decides
    // that they are sent as zeros; what the controls still show does not count.
    EXPECT_EQ(Bytes(r.begin() + REC_IP_ADDRESS, r.begin() + REC_GATEWAY + 4), Bytes(12, 0));
}

TEST_F(PageTest, EachFailedCheckShowsItsMessageAndSendsNothing) {
    struct Case {
        int kind;
        uint8_t mode;
        // Applied to a correctly filled page, so the edit is the only thing wrong and the message
        // can be laid to it.
        std::function<void(PageTest&)> edit;
        const char* message;
    };
    // Each helper returns an edit that runs later, in the loop. The ID and text are captured by
    // value because the helper's parameters are gone by then.
    auto clearAddress = [](int id) { return [id](PageTest& t) { t.c.clearAddress(id); }; };
    auto empty = [](int id) { return [id](PageTest& t) { t.c.type(id, ""); }; };
    auto typed = [](int id, std::string text) {
        return [id, text](PageTest& t) { t.c.type(id, text); };
    };
    auto typedUtf8 = [](int id, std::string text) {
        return [id, text](PageTest& t) { t.c.typeUtf8(id, text); };
    };
    // Mode 1 cases cover the platform, name and password, mode 0 cases the device ID. Lengths go
    // past the limit: 35 bytes against 29 for the name, 32 against 31 for the WIFI password, one
    // too many.
    const Case cases[] = {
        {KIND_RS485, 1, clearAddress(IDC_PLATFORM_IP), "平台IP格式不对"},
        {KIND_RS485, 1, empty(IDC_PLATFORM_PORT), "平台端口不能为空"},
        {KIND_SINGLE_ANTENNA, 1, empty(IDC_DEVICE), "设备名称不能为空"},
        {KIND_WIFI, 1, empty(IDC_DEVICE_PASSWORD), "设备密码不能为空"},
        {KIND_RS485, 1, clearAddress(IDC_SUBNET_MASK), "IP格式不对"},
        {KIND_SINGLE_ANTENNA, 0, clearAddress(IDC_GATEWAY), "IP格式不对"},
        // Unchecking DHCP leaves the addresses empty.
        {KIND_WIFI, 1,
         [](PageTest& t) {
             t.c.setChecked(IDC_DHCP, true);
             cfgPageDhcp(t.s, t.c);
             t.c.setChecked(IDC_DHCP, false);
             cfgPageDhcp(t.s, t.c);
         },
         "IP格式不对"},
        // With DHCP the addresses are not checked; the WIFI name is next.
        {KIND_WIFI, 1,
         [](PageTest& t) {
             // Run with its handler, so the addresses are empty as well. The name message proves
             // that they were passed over.
             t.c.setChecked(IDC_DHCP, true);
             cfgPageDhcp(t.s, t.c);
             t.c.type(IDC_WIFI_NAME, "");
         },
         "WIFI名称不能为空"},
        {KIND_WIFI, 0, empty(IDC_WIFI_PASSWORD), "WIFI密码不能为空"},
        {KIND_RS485, 0, empty(IDC_DEVICE), "设备ID不能为空"},
        {KIND_WIFI, 0, empty(IDC_DEVICE), "设备ID不能为空"},
        // Values the reader would hold otherwise than typed.
        {KIND_RS485, 1, [](PageTest& t) { t.c.typeAddress(IDC_PLATFORM_IP, 10, 1, 0, 0, 2); },
         "平台IP格式不对"},
        {KIND_RS485, 1, typed(IDC_PLATFORM_PORT, "880070000"), "平台端口应为1到65535之间的数字"},
        {KIND_WIFI, 1, typed(IDC_PLATFORM_PORT, "8800x"), "平台端口应为1到65535之间的数字"},
        {KIND_SINGLE_ANTENNA, 0, typed(IDC_DEVICE, "99999999999"),
         "设备ID应为-2147483648到2147483647之间的整数"},
        {KIND_RS485, 1, typed(IDC_DEVICE, std::string(35, 'n')),
         "设备名称太长：最多29个字节，一个汉字占2个"},
        {KIND_WIFI, 0, typed(IDC_WIFI_PASSWORD, std::string(32, 'k')),
         "WIFI密码太长：最多31个字节，一个汉字占2个"},
        // A character the program's code page shows as '?'.
        {KIND_WIFI, 1, typedUtf8(IDC_DEVICE, "gate\xF0\x9F\x98\x80"),
         "设备名称含有读卡器不能保存的字符 U+1F600"},
        {KIND_WIFI, 0,
         typedUtf8(IDC_WIFI_NAME, "\xE9\x97\xA8\xE7\xA6\x81\xF0\xA0\x80\x80\xE5\x8F\xB7"),
         "WIFI名称含有读卡器不能保存的字符 U+20000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.kind) + " " + k.message);
        c = FakeControls{};
        s = CfgPageState{};
        link = FakeLink{};
        // Clears a countdown that may be left over. Filling the page sends no request, so the 0
        // checked at the end shows that the refused Apply started no wait.
        cfgReplyEnd();
        configPage(k.kind, k.mode);
        k.edit(*this);
        apply();
        // The checks stop at the first failure: after DHCP is unticked three addresses are empty,
        // yet one message appears.
        ASSERT_EQ(c.messages.size(), 1u);
        EXPECT_EQ(c.messages[0].text, k.message);
        EXPECT_FALSE(c.messages[0].captioned);
        // Nothing may be sent after a message, or the reader would take settings the operator was
        // just told are wrong.
        EXPECT_TRUE(link.frames.empty());
        EXPECT_EQ(cfgReplyTicksLeft(), 0);
    }
}

}  // namespace
