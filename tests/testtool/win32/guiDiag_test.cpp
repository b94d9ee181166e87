// The diagnostics window of both test tools, fed through the link's sink.
#include <windows.h>

#include <cstring>
#include <string>

#include "diagProbe_win32.h"
#include "diagWindow_win32.h"
#include "fileText.h"
#include "guiFixture.h"
#include "netDefaultLink.h"
#include "netDiagView.h"
#include "netMessages.h"
#include "pcapFormat.h"
#include "saveDialog_win32.h"

namespace {

// Seventeen bytes, the count and the hex text the tests below expect.
const uint8_t kLogin[] = {'Q',  'K', 'R', 'F', 4,   CP_LOGIN_REQ, 0,   7, 0x12,
                          0x34, 'R', 'E', 'A', 'D', 'E',          'R', 0};

// Builds a frame as the link would tell it. The verdict sets the direction: Sent goes out, any
// other comes in. Only NameRefused carries a name, which the verdict text and the advice then
// quote.
NetDiagFrame frame(NetVerdict v, uint8_t type = CP_LOGIN_REQ) {
    NetDiagFrame f{};
    f.timeUs = 1'700'000'000'000'000;
    f.dir = v == NetVerdict::Sent ? NetDiagDir::Out : NetDiagDir::In;
    f.listening = true;
    f.peer = NetAddr{0x7F000001, 4099};
    f.localPort = 8800;
    // Every frame points at the same constant bytes whatever its type, so the pointer stays valid
    // after the call and each row has the same hex text.
    f.bytes = kLogin;
    f.len = sizeof kLogin;
    f.type = type;
    f.tagReport = type == CP_TAG_REPORT;
    f.verdict = v;
    f.name = v == NetVerdict::NameRefused ? "READER" : "";
    return f;
}

// The diagnostics log is reached through netDiagLog() and shared by these tests, so it is emptied
// before each one. Pause and bulk listing are switched off afterwards, since a test that fails
// halfway could leave them on for the next.
class Diag : public GuiTest {
  protected:
    void SetUp() override { netDiagLog().clear(); }
    void TearDown() override {
        netDiagLog().setPaused(false);
        netDiagLog().setListBulk(false);
        GuiTest::TearDown();
    }
    HWND open() {
        // Sent, not posted, so the window exists by the time its handle is asked for.
        SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_DIAGNOSTICS, 0);
        return diagWindowHandle();
    }
    // Returns with both the list and the counters up to date, so a test can read them straight
    // away.
    void tell(const NetDiagFrame& f) {
        netDiagTellFrame(f);
        gui.pump(DIAG_REFRESH_MS + 100);  // the window's own timer lists it
        diagWindowRefresh();              // the counters, without waiting a second
    }
};

// netDiagOn() must follow the window: off before it opens, on while it is open, off again once it
// is closed. Opening it a second time gives the same window.
TEST_F(Diag, TheMenuOpensOneWindowAndItsSinkLivesWhileItIsOpen) {
    EXPECT_EQ(systemMenuText(gui.main(), IDM_DIAGNOSTICS), "通信诊断...");
    EXPECT_FALSE(netDiagOn());
    HWND w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(windowText(w), "通信诊断");
    EXPECT_EQ(GetWindow(w, GW_OWNER), gui.main());
    EXPECT_TRUE(netDiagOn());
    EXPECT_EQ(open(), w);
    EXPECT_EQ(diagShown(IDC_DIAG_ADVICE), "尚未收到读卡器的任何数据。");
    // Esc through the program's loop closes it: the window's keys reach it.
    PostMessageA(GetDlgItem(w, IDC_DIAG_LIST), WM_KEYDOWN, VK_ESCAPE, 0);
    // The key was posted, so it is handled only when this loop takes it from the queue; a sent
    // message would go straight to the list and bypass the loop.
    gui.pump(100);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(diagWindowHandle(), nullptr);
    EXPECT_FALSE(netDiagOn());
}

// Advice follows the latest refusal: first the name, then the password. The outgoing answer
// between them leaves it unchanged, and the accepted login clears it. The counters are read before
// that login: two received, none accepted, one sent.
TEST_F(Diag, RefusedLoginsShowInCountersLinesAndAdviceUntilOneIsAccepted) {
    ASSERT_NE(open(), nullptr);
    tell(frame(NetVerdict::NameRefused));
    tell(frame(NetVerdict::Sent, CP_LOGIN_ACK));
    EXPECT_EQ(diagShown(IDC_DIAG_ADVICE), "读卡器的设备名称是“READER”，与本机设置的设备名称不同。");
    tell(frame(NetVerdict::AnswerWrongDigest, CP_AUTH_REQ));
    EXPECT_EQ(diagShown(IDC_DIAG_ADVICE),
              "读卡器的登录应答不符：读卡器的设备密码与本机设置的设备密码不同。");
    EXPECT_EQ(diagShown(IDC_DIAG_COUNTERS),
              "收到 2　接受 0　发送 1\r\n丢弃或拒绝：设备名称不符 1，设备密码不符 1");
    tell(frame(NetVerdict::LoginAccepted, CP_AUTH_REQ));
    EXPECT_EQ(diagShown(IDC_DIAG_ADVICE), "");
    ASSERT_EQ(diagRowCount(), 4);
    const std::vector<std::string> first = diagRow(0);
    // The first column is left out; the other five are direction, peer, type, byte count and
    // verdict.
    EXPECT_EQ(std::vector<std::string>(first.begin() + 1, first.end()),
              (std::vector<std::string>{"收", "127.0.0.1:4099", "CP_LOGIN_REQ", "17",
                                        "拒绝：设备名称不符（READER）"}));
    EXPECT_EQ(diagRow(1)[1], "发");
    EXPECT_EQ(diagRow(3)[5], "登录成功");
    diagSelect({0});
    gui.pump(50);
    EXPECT_EQ(diagShown(IDC_DIAG_HEX), "51 4B 52 46 04 20 00 07 12 34 52 45 41 44 45 52 00");
}

TEST_F(Diag, CopyPutsTheSelectedLinesOnTheClipboardInBothForms) {
    ASSERT_NE(open(), nullptr);
    tell(frame(NetVerdict::BadCrc));
    tell(frame(NetVerdict::Sent, CP_LOGIN_ACK));
    tell(frame(NetVerdict::NotLoggedIn, CP_TAG_REPORT));
    // The middle row stays unselected and must be missing from the copied text.
    diagSelect({0, 2});
    diagClick(IDC_DIAG_COPY);
    const std::string hex = "51 4B 52 46 04 20 00 07 12 34 52 45 41 44 45 52 00";
    const std::vector<std::string> a = diagRow(0), c = diagRow(2);
    // Each copied line is the row's cells with a tab after each, then the full hex bytes and a
    // line end.
    std::string expected;
    for (const auto* row : {&a, &c}) {
        for (const std::string& cell : *row) expected += cell + "\t";
        expected += hex + "\r\n";
    }
    EXPECT_EQ(clipboardText(), expected);
    EXPECT_EQ(clipboardUnicode(), gbkWide(expected));
    // The expected text was built from the list itself, so a wrong verdict wording would match
    // itself; these two checks pin the words.
    EXPECT_NE(expected.find("丢弃：校验错误"), std::string::npos);
    EXPECT_NE(expected.find("丢弃：尚未登录"), std::string::npos);
}

// With the ring full, new events push every row up: the selection, its hex
// and 复制 stay on the event chosen, and leave with it.
TEST_F(Diag, TheSelectionStaysOnItsEventWhileTheFullRingMovesOn) {
    ASSERT_NE(open(), nullptr);
    int told = 0;
    auto tellNumbered = [&told](int n) {
        for (int i = 0; i < n; ++i, ++told) {
            uint8_t bytes[sizeof kLogin];
            std::memcpy(bytes, kLogin, sizeof bytes);
            bytes[8] = uint8_t(told >> 8);
            bytes[9] = uint8_t(told);
            NetDiagFrame f = frame(NetVerdict::BadCrc);
            f.bytes = bytes;
            netDiagTellFrame(f);
        }
    };
    tellNumbered(DIAG_LOG_CAPACITY);
    tell(frame(NetVerdict::BadCrc));  // the window lists them
    ++told;
    const int chosen = DIAG_LOG_CAPACITY - 3;
    diagSelect({chosen});
    gui.pump(50);
    const std::string hex = diagShown(IDC_DIAG_HEX);
    EXPECT_NE(hex, "");

    tellNumbered(10);
    tell(frame(NetVerdict::BadCrc));
    EXPECT_EQ(diagSelected(), std::vector<int>{chosen - 11});
    EXPECT_EQ(diagShown(IDC_DIAG_HEX), hex);
    diagClick(IDC_DIAG_COPY);
    EXPECT_NE(clipboardText().find(hex), std::string::npos);

    tellNumbered(DIAG_LOG_CAPACITY);
    tell(frame(NetVerdict::BadCrc));
    EXPECT_TRUE(diagSelected().empty());
    EXPECT_EQ(diagShown(IDC_DIAG_HEX), "");
}

// Counting and listing are separate. The first tag report is counted but not listed, the second is
// listed because the box is checked, and the bad frame during the pause is counted only: three
// received, two accepted, one row.
TEST_F(Diag, PausedOrTagReportsUnaskedTheListStaysAndTheCountersCount) {
    ASSERT_NE(open(), nullptr);
    tell(frame(NetVerdict::Accepted, CP_TAG_REPORT));
    EXPECT_EQ(diagRowCount(), 0);
    // Checking the box this way tells its parent nothing; the click that follows does.
    CheckDlgButton(diagWindowHandle(), IDC_DIAG_TAGS, BST_CHECKED);
    diagClick(IDC_DIAG_TAGS);
    tell(frame(NetVerdict::Accepted, CP_TAG_REPORT));
    EXPECT_EQ(diagRowCount(), 1);
    diagClick(IDC_DIAG_PAUSE);
    EXPECT_EQ(diagShown(IDC_DIAG_PAUSE), "继续");
    tell(frame(NetVerdict::BadMagic));
    EXPECT_EQ(diagRowCount(), 1);
    EXPECT_EQ(diagShown(IDC_DIAG_COUNTERS), "收到 3　接受 2　发送 0\r\n丢弃或拒绝：帧头错误 1");
    diagClick(IDC_DIAG_PAUSE);
    EXPECT_EQ(diagShown(IDC_DIAG_PAUSE), "暂停");
    diagClick(IDC_DIAG_CLEAR);
    EXPECT_EQ(diagRowCount(), 0);
    EXPECT_EQ(diagShown(IDC_DIAG_COUNTERS), "收到 0　接受 0　发送 0\r\n丢弃或拒绝：无");
}

// The save dialog's answer: where the capture goes, and the name it offered.
std::string savePath, offeredName;
bool answerSave(const std::string& defaultName, std::string* path) {
    offeredName = defaultName;
    *path = savePath;
    return true;
}

TEST_F(Diag, SaveCaptureWritesTheListedDatagramsAsIpv4) {
    ASSERT_NE(open(), nullptr);
    tell(frame(NetVerdict::NameRefused));
    tell(frame(NetVerdict::Sent, CP_LOGIN_ACK));
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    savePath = std::string(dir) + "diag-save-test.pcap";
    // Removes a leftover from an earlier run, so the bytes read below can only come from this
    // save.
    DeleteFileA(savePath.c_str());
    saveDialogSetAnswer(answerSave);
    diagClick(IDC_DIAG_SAVE);
    saveDialogSetAnswer(nullptr);
    EXPECT_EQ(offeredName.rfind("抓包-", 0), 0u) << offeredName;
    // Only the prefix and the length are compared, so the digits may follow any time zone.
    EXPECT_EQ(offeredName.size(), std::string("抓包-20231114-221320.pcap").size()) << offeredName;

    const std::string bytes = fileText(savePath);
    // Deleted before the parsing checks, as a failed ASSERT would leave the test and the file
    // behind.
    DeleteFileA(savePath.c_str());
    uint32_t link = 0;
    std::vector<PcapPacket> packets;
    std::string error;
    ASSERT_TRUE(pcapParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &link,
                          &packets, &error))
        << error;
    EXPECT_EQ(link, PCAP_LINKTYPE_IPV4);
    ASSERT_EQ(packets.size(), 2u);
    uint32_t src = 0, dst = 0;
    uint16_t sp = 0, dp = 0;
    const uint8_t* payload = nullptr;
    size_t n = 0;
    // The second packet was sent, so its source is the local port 8800 and its destination the
    // peer's 4099.
    ASSERT_TRUE(pcapIpv4UdpParse(packets[1].data.data(), packets[1].data.size(), &src, &sp, &dst,
                                 &dp, &payload, &n));
    EXPECT_EQ(sp, 8800);
    EXPECT_EQ(dp, 4099);
    EXPECT_EQ(std::string(payload, payload + n), std::string(kLogin, kLogin + sizeof kLogin));
    EXPECT_EQ(packets[0].timeUs, 1'700'000'000'000'000);
}

}  // namespace
