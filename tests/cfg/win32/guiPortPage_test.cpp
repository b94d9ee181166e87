// sorvanta-cfg's main window and port page under Wine, the line to the
// reader a pty pair: start, a port that cannot be opened, a silent reader, a
// too old one, a reply cut off mid-frame, replies that select no
// configuration page, ports that come and go while the reader answers, a
// maximised or minimised window, and a box left open while more bytes arrive.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "cfgGui_win32.h"
#include "cfgResourceIds.h"
#include "cfgRxBuffer.h"
#include "cfgShellRules.h"
#include "configRecord.h"
#include "processCpu.h"
#include "serial.h"

namespace {

const char* const NO_ANSWER = "不能和设备正常通信，请检查设备是否上电";
const char* const OLD_READER = "网络读卡器版本低，请用旧版本的配置工具";
const char* const PORT_GONE = "串口已不存在，请重新选择串口";

class PortPage : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(toolPort().empty()) << "run through comPair.sh"; }
    void TearDown() override {
        for (const MessageBoxSeen& b : gui.watch().takeBoxes())
            ADD_FAILURE() << "unexpected message box: " << b.caption << " / " << b.text;
    }
    // Opens the tool's port from the page shown.
    void open() {
        ASSERT_TRUE(gui.selectPort(toolPort())) << toolPort() << " is not listed";
        gui.click(IDC_PORT_BUTTON);
    }
    bool waitForBoxes(size_t n, std::vector<MessageBoxSeen>& seen, int ms = 5000) {
        return guiWaitUntil(
            [&] {
                for (const MessageBoxSeen& b : gui.watch().takeBoxes()) seen.push_back(b);
                return seen.size() >= n;
            },
            ms);
    }
    // Pumps until the window shows a page other than before.
    bool waitForNewPage(HWND before, int ms = 5000) {
        return guiWaitUntil([&] { return gui.page() && gui.page() != before; }, ms);
    }
    int childPages() {
        int n = 0;
        for (HWND c = GetWindow(gui.main(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
        return n;
    }
    void expectFirstWindow() {
        const RECT r = gui.windowRect();
        EXPECT_EQ(r.right - r.left, CFG_MAIN_WIDTH);
        EXPECT_EQ(r.bottom - r.top, CFG_MAIN_HEIGHT);
        EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - CFG_MAIN_WIDTH) / 2);
        EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - CFG_MAIN_HEIGHT) / 2);
    }
    void expectClosedPortPage() {
        EXPECT_EQ(gui.pageKind(), 0);
        EXPECT_EQ(gui.text(IDC_PORT_BUTTON), "打开串口");
        EXPECT_TRUE(gui.enabled(IDC_PORT_LIST));
    }

    CfgGui gui;
};

TEST_F(PortPage, StartsCentredWithThePortPageListingTheFreePorts) {
    char cls[32] = {};
    GetClassNameA(gui.main(), cls, sizeof cls);
    EXPECT_STREQ(cls, "Sorvanta");
    EXPECT_EQ(windowText(gui.main()), "Pelliscope V3.0");
    EXPECT_EQ(GetACP(), 936u);
    EXPECT_EQ(GetPropA(gui.main(), "Sorvanta__20220905_QK"), reinterpret_cast<HANDLE>(1));
    const LONG style = GetWindowLongA(gui.main(), GWL_STYLE);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    EXPECT_NE(style & WS_MAXIMIZEBOX, 0);
    expectFirstWindow();

    EXPECT_EQ(GetParent(gui.page()), gui.main());
    EXPECT_EQ(childPages(), 1);
    EXPECT_EQ(gui.text(IDC_PORT_BUTTON),
              std::string("\xB4\xF2\xBF\xAA\xB4\xAE\xBF\xDA"));  // 打开串口
    const std::vector<std::string> ports = gui.entries(IDC_PORT_LIST);
    EXPECT_NE(std::find(ports.begin(), ports.end(), toolPort()), ports.end());
    EXPECT_NE(std::find(ports.begin(), ports.end(), peerPort()), ports.end());
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
    EXPECT_EQ(gui.selection(IDC_PORT_LIST), 0);

    // The mode-0 login settings hang in the system menu.
    HMENU system = GetSystemMenu(gui.main(), FALSE);
    char item[64] = {};
    GetMenuStringA(system, IDM_WAIT_LOGIN, item, sizeof item, MF_BYCOMMAND);
    EXPECT_STREQ(item, "模式0登录设置...");
    guiScreenshot(gui.main(), "port-page");
}

TEST_F(PortPage, PortThatCannotBeOpenedIsReportedAndThePageStaysClosed) {
    gui.setText(IDC_PORT_LIST, "COM99");
    gui.click(IDC_PORT_BUTTON);
    std::vector<MessageBoxSeen> seen;
    ASSERT_TRUE(waitForBoxes(1, seen, 1000));
    EXPECT_EQ(seen[0].text, "打开串口失败");
    EXPECT_TRUE(seen[0].infoIcon);
    EXPECT_TRUE(seen[0].onCallerThread);
    expectClosedPortPage();
}

TEST_F(PortPage, SilentReaderIsReportedOnceAfterThreeSecondsAndThePortCloses) {
    ASSERT_TRUE(SimReader::available());
    SimReader reader;
    ASSERT_TRUE(reader.start(1, 2, true));
    const DWORD start = GetTickCount();
    open();
    EXPECT_EQ(gui.text(IDC_PORT_BUTTON), "关闭串口");
    EXPECT_FALSE(gui.enabled(IDC_PORT_LIST));
    EXPECT_TRUE(reader.waitForLine("info asked", 3000));

    std::vector<MessageBoxSeen> seen;
    ASSERT_TRUE(waitForBoxes(1, seen, 6000));
    const DWORD after = GetTickCount() - start;
    EXPECT_GE(after, 2500u);
    EXPECT_EQ(seen[0].text, NO_ANSWER);
    EXPECT_TRUE(seen[0].onCallerThread);
    expectClosedPortPage();
    guiPump(2500);  // the timer is gone: no second report
    EXPECT_TRUE(gui.watch().takeBoxes().empty());
}

TEST_F(PortPage, TooOldReaderIsReportedAndThePortCloses) {
    ASSERT_TRUE(SimReader::available());
    SimReader reader;
    ASSERT_TRUE(reader.start(2, 0));
    const HWND page = gui.page();
    open();
    std::vector<MessageBoxSeen> seen;
    ASSERT_TRUE(waitForBoxes(1, seen));
    EXPECT_EQ(seen[0].text, OLD_READER);
    EXPECT_EQ(seen[0].caption, "提示");
    EXPECT_TRUE(seen[0].infoIcon);
    EXPECT_FALSE(seen[0].onCallerThread);  // the frame thread's box
    ASSERT_TRUE(guiWaitUntil([&] { return gui.text(IDC_PORT_BUTTON) == "打开串口"; }, 2000));
    EXPECT_EQ(gui.page(), page);
    expectClosedPortPage();
    expectFirstWindow();
}

TEST_F(PortPage, TooOldReadersBoxLeftOpenPastTheTimeOutDoesNotOpenThePortAgain) {
    ASSERT_TRUE(SimReader::available());
    SimReader reader;
    ASSERT_TRUE(reader.start(2, 0));
    gui.watch().holdBoxes(true);
    open();
    ASSERT_TRUE(guiWaitUntil([&] { return gui.watch().heldBoxes() == 1; }, 5000));
    gui.tick(3);  // the operator leaves the box open for three seconds
    std::vector<MessageBoxSeen> seen;
    ASSERT_TRUE(waitForBoxes(2, seen, 2000));
    EXPECT_EQ(seen[0].text, OLD_READER);
    EXPECT_EQ(seen[1].text, NO_ANSWER);
    expectClosedPortPage();

    gui.watch().releaseHeldBoxes();
    guiPump(500);
    expectClosedPortPage();
    std::string second;
    EXPECT_FALSE(reader.waitForLine("info asked", 300, &second, 2)) << "asked again: " << second;
}

// A program that used the port before left software flow control on.
bool leaveXonXoffOn(const std::string& port) {
    HANDLE h = CreateFileA(("\\\\.\\" + port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DCB d{};
    d.DCBlength = sizeof d;
    GetCommState(h, &d);
    d.fOutX = d.fInX = TRUE;
    SetCommState(h, &d);
    GetCommState(h, &d);
    CloseHandle(h);
    return d.fOutX && d.fInX;
}

// The reader resets in the middle of its reply. The threads wait for the
// lost end without spinning, the page reports the missing answer, and the
// next open's answer is read whole on the first try, its XON and XOFF bytes
// (an address of 17.19.17.19) included, although a program before the tool
// left software flow control on.
TEST_F(PortPage, ReplyCutOffMidFrameThenTheNextAnswerIsReadOnTheFirstTry) {
    RawPeer peer;
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(leaveXonXoffOn(toolPort()));
    std::vector<uint8_t> record(93, 0);
    const uint8_t xonXoff[4] = {0x11, 0x13, 0x11, 0x13};
    std::memcpy(&record[REC_IP_ADDRESS], xonXoff, 4);
    const std::vector<uint8_t> reply = RawPeer::infoFrame(2, 1, record);

    open();
    EXPECT_EQ(peer.receive(10, 3000).size(), 10u);
    ASSERT_TRUE(peer.send(std::vector<uint8_t>(reply.begin(), reply.begin() + 50)));
    ASSERT_TRUE(guiWaitUntil([] { return cfgRxFill() == 50; }, 3000));
    const double cpu = processCpuSeconds();
    const DWORD t0 = GetTickCount();
    Sleep(300);
    const double wall = (GetTickCount() - t0) / 1000.0;
    // A spinning thread takes a whole core; generous for a loaded machine.
    EXPECT_LT(processCpuSeconds() - cpu, 0.25 * wall);

    gui.tick(3);
    std::vector<MessageBoxSeen> seen;
    ASSERT_TRUE(waitForBoxes(1, seen, 2000));
    EXPECT_EQ(seen[0].text, NO_ANSWER);
    expectClosedPortPage();

    open();
    EXPECT_EQ(peer.receive(10, 3000).size(), 10u);
    ASSERT_TRUE(peer.send(reply));
    ASSERT_TRUE(guiWaitUntil([&] { return gui.pageKind() == 1; }, 3000))
        << "the first answer after the cut-off one was lost";
    EXPECT_EQ(gui.address(IDC_IP_ADDRESS), "17.19.17.19");
}

TEST_F(PortPage, ReplyOfKind0OrAnUnknownKindGivesAFreshPortPage) {
    RawPeer peer;
    ASSERT_TRUE(peer.ok());
    for (uint8_t kind : {uint8_t(0), uint8_t(4), uint8_t(200)}) {
        SCOPED_TRACE(int(kind));
        const HWND before = gui.page();
        open();
        const std::vector<uint8_t> request = peer.receive(10, 3000);
        EXPECT_EQ(request, (std::vector<uint8_t>{0x51, 0x4B, 0x4E, 0x52, 0, 1, 0xB0, 0x01, 0, 0}));
        ASSERT_TRUE(peer.sendInfo(2, kind));
        ASSERT_TRUE(waitForNewPage(before));
        expectClosedPortPage();
        EXPECT_EQ(gui.selection(IDC_PORT_LIST), 0);
        EXPECT_EQ(childPages(), 1);
        expectFirstWindow();
    }
}

TEST_F(PortPage, ReplyOfKind0OnAConfigurationPageGoesBackToTheFirstWindow) {
    RawPeer peer;
    ASSERT_TRUE(peer.ok());
    HWND before = gui.page();
    open();
    peer.receive(10, 3000);
    ASSERT_TRUE(peer.sendInfo(2, 3, 157));
    ASSERT_TRUE(waitForNewPage(before));
    EXPECT_EQ(gui.pageKind(), 3);
    EXPECT_EQ(gui.windowRect().bottom - gui.windowRect().top, 711);

    // The page reopened the port; the reader speaks again.
    before = gui.page();
    ASSERT_TRUE(peer.sendInfo(2, 0));
    ASSERT_TRUE(waitForNewPage(before));
    expectClosedPortPage();
    expectFirstWindow();
    EXPECT_EQ(childPages(), 1);
    guiPump(200);  // the destroyed page ended nothing: the window is alive
    EXPECT_TRUE(IsWindow(gui.main()));
}

TEST_F(PortPage, ReplyOfAnUnknownKindOnAConfigurationPageShowsThePortClosed) {
    RawPeer peer;
    ASSERT_TRUE(peer.ok());
    const HWND before = gui.page();
    open();
    peer.receive(10, 3000);
    ASSERT_TRUE(peer.sendInfo(2, 1));
    ASSERT_TRUE(waitForNewPage(before));
    ASSERT_EQ(gui.text(IDC_PORT_BUTTON), "关闭串口");
    const HWND page = gui.page();
    const RECT grown = gui.windowRect();

    // The operator asks again; the reader answers with a kind no page shows.
    gui.click(IDC_PORT_BUTTON);
    gui.click(IDC_PORT_BUTTON);
    EXPECT_EQ(peer.receive(10, 3000).size(), 10u);
    ASSERT_TRUE(peer.sendInfo(2, 4));
    ASSERT_TRUE(guiWaitUntil([&] { return gui.text(IDC_PORT_BUTTON) == "打开串口"; }, 3000));
    EXPECT_FALSE(serialIsOpen());
    EXPECT_EQ(gui.page(), page);
    EXPECT_EQ(gui.windowRect().bottom - gui.windowRect().top, grown.bottom - grown.top);
    EXPECT_TRUE(gui.enabled(IDC_PORT_LIST));
    for (int id : {IDC_APPLY, IDC_MODE, IDC_DEVICE, IDC_IP_ADDRESS, IDC_RS485_BAUD})
        EXPECT_FALSE(gui.enabled(id)) << id;
    guiPump(3500);  // no timer left to report a missing answer
    EXPECT_TRUE(gui.watch().takeBoxes().empty());

    // The button opens the port and asks, as on the port page.
    gui.click(IDC_PORT_BUTTON);
    EXPECT_TRUE(serialIsOpen());
    EXPECT_EQ(peer.receive(10, 3000).size(), 10u);
    ASSERT_TRUE(peer.sendInfo(2, 1));
    ASSERT_TRUE(guiWaitUntil([&] { return gui.enabled(IDC_APPLY); }, 3000));
    EXPECT_EQ(gui.text(IDC_PORT_BUTTON), "关闭串口");
}

// The engineer closes the port, plugs a WIFI reader in where an RS485 reader
// was, and opens it again: the WIFI reader's reply brings the WIFI page, the
// window sized for it, and Apply sends the WIFI reader a WIFI record.
TEST_F(PortPage, ReaderOfAnotherKindOnTheSamePortGetsThePageOfItsKind) {
    RawPeer peer;
    ASSERT_TRUE(peer.ok());
    const HWND before = gui.page();
    open();
    EXPECT_EQ(peer.receive(10, 3000).size(), 10u);
    ASSERT_TRUE(peer.sendInfo(2, 1));
    ASSERT_TRUE(waitForNewPage(before));
    ASSERT_EQ(gui.pageKind(), 1);
    const RECT rs485 = gui.windowRect();

    gui.click(IDC_PORT_BUTTON);
    gui.click(IDC_PORT_BUTTON);
    EXPECT_EQ(peer.receive(10, 3000).size(), 10u);
    ASSERT_TRUE(peer.sendInfo(2, 3, 157));
    ASSERT_TRUE(guiWaitUntil([&] { return gui.pageKind() == 3; }, 5000));
    EXPECT_EQ(childPages(), 1);
    const RECT wifi = gui.windowRect();
    EXPECT_EQ(wifi.left, rs485.left);
    EXPECT_EQ(wifi.top, rs485.top + 270 - 260);
    EXPECT_EQ(wifi.right - wifi.left, CFG_MAIN_WIDTH);
    EXPECT_EQ(wifi.bottom - wifi.top, 711);
    EXPECT_EQ(gui.text(IDC_PORT_BUTTON), "关闭串口");
    for (int id : {IDC_WIFI_NAME, IDC_WIFI_PASSWORD, IDC_DHCP, IDC_APPLY})
        EXPECT_TRUE(gui.enabled(id)) << id;

    gui.setText(IDC_WIFI_NAME, "plant-wifi");
    gui.setText(IDC_WIFI_PASSWORD, "wifi-secret");
    gui.click(IDC_APPLY);
    EXPECT_EQ(peer.receive(167, 3000).size(), 167u) << "not a WIFI record";
    ASSERT_TRUE(peer.sendAck());
    std::vector<MessageBoxSeen> seen;
    ASSERT_TRUE(waitForBoxes(1, seen));
    EXPECT_EQ(seen[0].text, "配置成功");

    // And back: the RS485 reader again gets the RS485 page.
    gui.click(IDC_PORT_BUTTON);
    gui.click(IDC_PORT_BUTTON);
    EXPECT_EQ(peer.receive(10, 3000).size(), 10u);
    ASSERT_TRUE(peer.sendInfo(2, 1));
    ASSERT_TRUE(guiWaitUntil([&] { return gui.pageKind() == 1; }, 5000));
    const RECT again = gui.windowRect();
    EXPECT_EQ(again.top, rs485.top);
    EXPECT_EQ(again.bottom - again.top, 731);
    EXPECT_EQ(childPages(), 1);
}

// Maximised, the window's client area beyond the page has the page's face,
// not the white of the window class.
TEST_F(PortPage, MaximisedWindowPaintsAllOfItsClientArea) {
    ShowWindow(gui.main(), SW_MAXIMIZE);
    guiPump(200);
    RECT client, page;
    GetClientRect(gui.main(), &client);
    GetWindowRect(gui.page(), &page);
    MapWindowPoints(nullptr, gui.main(), reinterpret_cast<POINT*>(&page), 2);
    ASSERT_GT(client.right, page.right + 4) << "not maximised";
    ASSERT_GT(client.bottom, page.bottom + 4) << "not maximised";
    RedrawWindow(gui.main(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC dc = GetDC(gui.main());
    const POINT spots[] = {
        {client.right - 2, client.bottom - 2}, {page.right + 2, 2}, {2, page.bottom + 2}};
    for (const POINT& p : spots)
        EXPECT_EQ(GetPixel(dc, p.x, p.y), GetSysColor(COLOR_3DFACE)) << p.x << "," << p.y;
    ReleaseDC(gui.main(), dc);
    ShowWindow(gui.main(), SW_RESTORE);
}

// COM10..COM19 sort before the pair's COM20 and up in the port list.
constexpr int kSortsFirst = 10;
constexpr int kSortsFirstLast = 19;

// An adapter plugged in while the reader answers takes the place in the list
// the asked port had: the configuration page still reopens the asked port,
// and Apply reaches that reader.
TEST_F(PortPage, PortPluggedInBeforeTheReplyLeavesTheAskedPortTheOneReopened) {
    RawPeer peer;
    ASSERT_TRUE(peer.ok());
    const HWND before = gui.page();
    open();
    EXPECT_EQ(peer.receive(10, 3000).size(), 10u);
    const std::string plugged = addComLink(kSortsFirst, kSortsFirstLast);
    ASSERT_FALSE(plugged.empty()) << "no COM number free for the new link";
    ASSERT_TRUE(peer.sendInfo(2, 1));
    const bool shown = waitForNewPage(before);
    removeComLink(plugged);
    ASSERT_TRUE(shown);
    EXPECT_EQ(gui.text(IDC_PORT_LIST), toolPort());
    EXPECT_EQ(gui.text(IDC_PORT_BUTTON), "关闭串口");

    gui.click(IDC_APPLY);
    EXPECT_EQ(peer.receive(103, 3000).size(), 103u) << "the record went elsewhere";
    ASSERT_TRUE(peer.sendAck());
    std::vector<MessageBoxSeen> seen;
    ASSERT_TRUE(waitForBoxes(1, seen));
    EXPECT_EQ(seen[0].text, "配置成功");
}

// The asked port goes while the reader answers (its open handle still
// reads): the configuration page says so and shows the port closed.
TEST_F(PortPage, PortUnpluggedBeforeTheReplyIsReportedAndThePageShowsItClosed) {
    RawPeer peer;
    ASSERT_TRUE(peer.ok());
    const std::string adapter = addComLink(kSortsFirst, kSortsFirstLast, true);
    ASSERT_FALSE(adapter.empty()) << "no COM number free for the new link";
    SendMessageA(gui.page(), WM_COMMAND, MAKEWPARAM(IDC_PORT_LIST, CBN_DROPDOWN),
                 reinterpret_cast<LPARAM>(GetDlgItem(gui.page(), IDC_PORT_LIST)));
    const HWND before = gui.page();
    const bool listed = gui.selectPort(adapter);
    if (listed) gui.click(IDC_PORT_BUTTON);
    const size_t asked = peer.receive(10, 3000).size();
    removeComLink(adapter);
    ASSERT_TRUE(listed) << adapter << " is not listed";
    ASSERT_EQ(asked, 10u);
    ASSERT_TRUE(peer.sendInfo(2, 1));

    std::vector<MessageBoxSeen> seen;
    ASSERT_TRUE(waitForBoxes(1, seen));
    EXPECT_EQ(seen[0].text, PORT_GONE);
    EXPECT_NE(gui.page(), before);
    EXPECT_EQ(gui.pageKind(), 1);
    EXPECT_FALSE(serialIsOpen());
    EXPECT_EQ(gui.text(IDC_PORT_LIST), adapter);
    EXPECT_EQ(gui.text(IDC_PORT_BUTTON), "打开串口");
    EXPECT_TRUE(gui.enabled(IDC_PORT_LIST));
    for (int id : {IDC_APPLY, IDC_MODE, IDC_DEVICE, IDC_IP_ADDRESS, IDC_RS485_BAUD})
        EXPECT_FALSE(gui.enabled(id)) << id;
    EXPECT_EQ(gui.address(IDC_IP_ADDRESS), "0.0.0.0") << "what the reply showed stays";
}

// The operator maximises or minimises the window while the reader answers.
struct WindowState {
    const char* name;
    std::vector<int> shows;
};
void PrintTo(const WindowState& s, std::ostream* os) { *os << s.name; }

class ResizedWindow : public PortPage, public ::testing::WithParamInterface<WindowState> {
  protected:
    void resize() {
        for (int show : GetParam().shows) ShowWindow(gui.main(), show);
        ASSERT_TRUE(IsZoomed(gui.main()) || IsIconic(gui.main()));
    }
    void expectRestored() {
        EXPECT_FALSE(IsZoomed(gui.main()));
        EXPECT_FALSE(IsIconic(gui.main()));
    }
};

TEST_P(ResizedWindow, PagesFollowTheRepliesAndTheWindowComesBackToItsOwnSize) {
    RawPeer peer;
    ASSERT_TRUE(peer.ok());
    const RECT first = gui.windowRect();
    const std::vector<std::string> ports = gui.entries(IDC_PORT_LIST);
    EXPECT_EQ(std::adjacent_find(ports.begin(), ports.end()), ports.end());
    resize();

    // A reply that selects no page gives a fresh port page; the operator tries again.
    HWND before = gui.page();
    open();
    EXPECT_EQ(peer.receive(10, 3000).size(), 10u);
    ASSERT_TRUE(peer.sendInfo(2, 4));
    ASSERT_TRUE(waitForNewPage(before));
    expectClosedPortPage();
    EXPECT_EQ(gui.entries(IDC_PORT_LIST), ports);

    open();
    EXPECT_EQ(peer.receive(10, 3000).size(), 10u);
    ASSERT_TRUE(peer.sendInfo(2, 1));
    ASSERT_TRUE(guiWaitUntil([&] { return gui.pageKind() == 1; }, 5000));
    expectRestored();
    RECT r = gui.windowRect();
    EXPECT_EQ(r.left, first.left);
    EXPECT_EQ(r.top, first.top - 270);
    EXPECT_EQ(r.right - r.left, CFG_MAIN_WIDTH);
    EXPECT_EQ(r.bottom - r.top, 731);
    EXPECT_EQ(gui.text(IDC_PORT_BUTTON), "关闭串口");
    EXPECT_EQ(gui.entries(IDC_PORT_LIST), ports);
    EXPECT_EQ(childPages(), 1);

    // Resized again on the configuration page, which reopened the port: a
    // reply of kind 0 gives the first window back.
    resize();
    before = gui.page();
    ASSERT_TRUE(peer.sendInfo(2, 0));
    ASSERT_TRUE(waitForNewPage(before));
    expectRestored();
    expectClosedPortPage();
    expectFirstWindow();
    EXPECT_EQ(gui.entries(IDC_PORT_LIST), ports);
    EXPECT_EQ(childPages(), 1);
}

const WindowState WINDOW_STATES[] = {
    {"maximised", {SW_MAXIMIZE}},
    {"minimised", {SW_MINIMIZE}},
    // Restored once, it is maximised again.
    {"maximisedThenMinimised", {SW_MAXIMIZE, SW_MINIMIZE}},
};

INSTANTIATE_TEST_SUITE_P(States, ResizedWindow, ::testing::ValuesIn(WINDOW_STATES),
                         [](const ::testing::TestParamInfo<WindowState>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(PortPage, BoxLeftOpenOnTheFrameThreadHoldsNoWindowUp) {
    RawPeer peer;
    ASSERT_TRUE(peer.ok());
    const HWND before = gui.page();
    open();
    peer.receive(10, 3000);
    ASSERT_TRUE(peer.sendInfo(2, 1));
    ASSERT_TRUE(waitForNewPage(before));

    gui.watch().holdBoxes(true);
    ASSERT_TRUE(peer.sendAck());
    ASSERT_TRUE(guiWaitUntil([&] { return gui.watch().heldBoxes() == 1; }, 3000));
    // More bytes arrive while the operator leaves "配置成功" open.
    ASSERT_TRUE(peer.sendAck());
    ASSERT_TRUE(peer.sendInfo(2, 2));

    // The windows go on: Apply writes, the time-out is told, the port closes.
    // The reply's record is all zeros, a reader waiting to be called: the
    // edit holds its device ID, a whole number.
    gui.setText(IDC_DEVICE, "4711");
    gui.setText(IDC_DEVICE_PASSWORD, "pw");
    gui.setAddress(IDC_PLATFORM_IP, 10, 0, 0, 1);
    gui.setText(IDC_PLATFORM_PORT, "1");
    gui.setAddress(IDC_IP_ADDRESS, 10, 0, 0, 2);
    gui.setAddress(IDC_SUBNET_MASK, 255, 0, 0, 0);
    gui.setAddress(IDC_GATEWAY, 10, 0, 0, 1);
    gui.click(IDC_APPLY);
    EXPECT_EQ(peer.receive(103, 3000).size(), 103u);
    gui.tick(3);
    std::vector<MessageBoxSeen> seen;
    ASSERT_TRUE(waitForBoxes(2, seen, 2000));
    EXPECT_EQ(seen[1].text, NO_ANSWER);
    EXPECT_EQ(gui.text(IDC_PORT_BUTTON), "打开串口");

    // Released, the frame thread takes what waited: the second acknowledgement,
    // then the reply, which brings the page of its kind (reopening the port).
    gui.watch().holdBoxes(false);
    gui.watch().releaseHeldBoxes();
    ASSERT_TRUE(waitForBoxes(3, seen, 3000));
    EXPECT_EQ(seen[0].text, "配置成功");
    EXPECT_EQ(seen[2].text, "配置成功");
    ASSERT_TRUE(guiWaitUntil([&] { return gui.text(IDC_PORT_BUTTON) == "关闭串口"; }, 3000));
    EXPECT_EQ(gui.pageKind(), 2);
    EXPECT_EQ(gui.text(IDC_VERSION), "RAW PEER");
}

}  // namespace
