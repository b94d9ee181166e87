// sorvanta-cfg's diagnostics window: from the system menu, the serial link's
// events in its counters, lines and advice.
#include <windows.h>

#include <gtest/gtest.h>

#include "cfgDiagView.h"
#include "cfgGui_win32.h"
#include "cfgResourceIds.h"
#include "diagProbe_win32.h"
#include "diagWindow_win32.h"

namespace {

// Fixture for the diagnostics window. One test injects events straight into the log, the other
// drives a raw peer over the port pair. Both read the results back from the window's controls.
class CfgDiag : public ::testing::Test {
  protected:
    // The log is shared by the whole process, so entries left by an earlier test would upset the
    // exact counts below.
    void SetUp() override { cfgDiagLog().clear(); }
    void TearDown() override {
        // Boxes a test did not take itself fail it here.
        for (const MessageBoxSeen& b : gui.watch().takeBoxes())
            ADD_FAILURE() << "unexpected message box: " << b.caption << " / " << b.text;
    }
    HWND open() {
        SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_DIAGNOSTICS, 0);
        return diagWindowHandle();
    }
    // Records one event as the link would. The event only points at the bytes, and its last field
    // is byte 5, or 0 for a shorter frame.
    void tell(CfgDiagKind kind, const std::vector<uint8_t>& bytes) {
        cfgDiagTell(CfgDiagEvent{cfgDiagNow(), kind, "COM21", bytes.data(), bytes.size(),
                                 bytes.size() > 5 ? bytes[5] : uint8_t(0)});
        // Pumps past one refresh period so that the controls show the event before the caller
        // reads them.
        guiPump(DIAG_REFRESH_MS + 100);
    }
    CfgGui gui;
};

TEST_F(CfgDiag, TheMenuOpensOneWindowShowingTheSerialLinksEvents) {
    EXPECT_EQ(systemMenuText(gui.main(), IDM_DIAGNOSTICS), "通信诊断...");
    EXPECT_FALSE(cfgDiagOn());
    HWND w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(windowText(w), "通信诊断");
    EXPECT_TRUE(cfgDiagOn());
    EXPECT_EQ(open(), w);
    const std::vector<uint8_t> frame = {0xA5, 0x5A, 0x00, 0x08, 0x00, 0x02, 0x01, 0xEE, 0xEE};
    tell(CfgDiagKind::Sent, frame);
    tell(CfgDiagKind::BadCrc, frame);
    // The bad frame counts only as a checksum error: the received and dropped counters stay 0,
    // though its row below says dropped.
    EXPECT_EQ(diagShown(IDC_DIAG_COUNTERS),
              "发送 1　接收 0　迟到 0\r\n校验错误 1　丢弃 0　串口事件 0");
    EXPECT_EQ(diagShown(IDC_DIAG_ADVICE), "收到的数据帧校验错误：请检查串口线和读卡器的串口设置。");
    ASSERT_EQ(diagRowCount(), 2);
    const std::vector<std::string> row = diagRow(1);
    EXPECT_EQ(row[1], "收");
    EXPECT_EQ(row[2], "COM21");
    EXPECT_EQ(row[4], "9");
    EXPECT_EQ(row[5], "丢弃：校验错误");
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(diagWindowHandle(), nullptr);
    EXPECT_FALSE(cfgDiagOn());
}

}  // namespace

// The real link: a reply whose CRC fails is dropped and shown, the next good
// one opens the configuration page and clears the advice.
TEST_F(CfgDiag, AReplyWithABadCrcShowsInTheWindow) {
    RawPeer peer;
    ASSERT_TRUE(peer.ok());
    // Opened before the port, because diagnostics are off until the window exists.
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(gui.selectPort(toolPort())) << toolPort() << " is not listed";
    gui.click(IDC_PORT_BUTTON);
    EXPECT_EQ(peer.receive(10, 3000).size(), 10u);
    std::vector<uint8_t> reply = RawPeer::infoFrame(2, 2, std::vector<uint8_t>(93, 0));
    std::vector<uint8_t> bad = reply;
    // Flipping the last byte breaks the check but keeps the length.
    bad.back() ^= 0xFF;
    ASSERT_TRUE(peer.send(bad));
    const std::string badCrc = "收到的数据帧校验错误：请检查串口线和读卡器的串口设置。";
    ASSERT_TRUE(guiWaitUntil([&] { return diagShown(IDC_DIAG_ADVICE) == badCrc; }, 3000))
        << diagShown(IDC_DIAG_ADVICE);
    EXPECT_NE(diagShown(IDC_DIAG_COUNTERS).find("校验错误 1"), std::string::npos);
    // The request and other events may have rows too, so the bad frame's is searched for.
    int badRow = -1;
    for (int r = 0; r < diagRowCount(); ++r)
        if (diagRow(r)[5] == "丢弃：校验错误") badRow = r;
    ASSERT_GE(badRow, 0);
    EXPECT_EQ(diagRow(badRow)[1], "收");
    EXPECT_EQ(diagRow(badRow)[4], std::to_string(bad.size()));
    diagSelect({badRow});
    guiPump(50);
    // Four bytes in hex with three spaces make 11 characters.
    EXPECT_EQ(diagShown(IDC_DIAG_HEX).substr(0, 11), "51 4B 4E 52");
    guiScreenshot(diagWindowHandle(), "diagnostics");

    ASSERT_TRUE(peer.send(reply));
    ASSERT_TRUE(guiWaitUntil([&] { return gui.pageKind() == 2; }, 3000));
    // Waited for separately, as the advice may clear after the page appears.
    ASSERT_TRUE(guiWaitUntil([] { return diagShown(IDC_DIAG_ADVICE).empty(); }, 2000))
        << diagShown(IDC_DIAG_ADVICE);
}
