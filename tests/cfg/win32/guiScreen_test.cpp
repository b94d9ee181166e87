// sorvanta-cfg on a screen of the scale the run gives (96, 120, 144 or 192
// DPI, each a run of its own): the first window and each configuration page
// lie within the work area, cut to it where they are larger with the page
// scrolling into view, the eye's picture grows with the button, and the
// diagnostics window keeps to the work area as well. The
// screenshots at 144 DPI are docs/'s.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "cfgGui_win32.h"
#include "cfgResourceIds.h"
#include "diagWindow_win32.h"
#include "guiScreen_win32.h"

namespace {

// A size at 96 DPI at the screen's.
int scaled(int px96) { return MulDiv(px96, guiScreenDpi(), 96); }

bool isGrey(COLORREF c) {
    return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) && GetRValue(c) < 200;
}
bool isGreen(COLORREF c) {
    return GetGValue(c) > GetRValue(c) + 20 && GetGValue(c) > GetBValue(c) + 20;
}

class ScreenPages : public ::testing::TestWithParam<int> {
  protected:
    void TearDown() override {
        for (const MessageBoxSeen& b : gui.watch().takeBoxes())
            ADD_FAILURE() << "unexpected message box: " << b.caption << " / " << b.text;
    }
    CfgGui gui;
    SimReader reader;
};

TEST_P(ScreenPages, WindowKeepsToTheWorkAreaThePageScrollsIntoViewTheEyeGrows) {
    const int kind = GetParam();
    ASSERT_FALSE(toolPort().empty()) << "run through comPair.sh";
    ASSERT_TRUE(SimReader::available()) << "READERSIM and the peer's device are needed";
    const int dpi = guiScreenDpi();
    EXPECT_EQ(guiOutsideWorkArea(gui.main()), "") << "port page at " << dpi << " DPI";
    if (kind == 1) guiScreenshot(gui.main(), "port-page");

    ASSERT_TRUE(reader.start(kind));
    ASSERT_TRUE(gui.selectPort(toolPort()));
    gui.click(IDC_PORT_BUTTON);
    ASSERT_TRUE(guiWaitUntil([&] { return gui.pageKind() == kind; }, 5000));
    EXPECT_EQ(guiOutsideWorkArea(gui.main()), "") << "kind " << kind << " at " << dpi << " DPI";
    EXPECT_EQ(guiPageUnreachable(gui.main(), gui.page()), "")
        << "kind " << kind << " at " << dpi << " DPI";
    if (dpi == 96) {
        EXPECT_FALSE(guiScrolls(gui.main()));
    }

    // The pupil of the eye's picture, at (23, 19) of the button at 96 DPI;
    // the button, low on the page, in view.
    SendMessageA(gui.main(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_TRUE(isGrey(gui.pixel(IDC_EYE, scaled(23), scaled(19))));
    gui.click(IDC_EYE);
    EXPECT_TRUE(isGreen(gui.pixel(IDC_EYE, scaled(23), scaled(19))));
    // Scrolled to its end where the window had to be cut: the apply button.
    if (guiScrolls(gui.main()))
        guiScreenshot(gui.main(), ("page-kind" + std::to_string(kind) + "-end").c_str());
    SendMessageA(gui.main(), WM_VSCROLL, SB_TOP, 0);
    guiScreenshot(gui.main(), ("page-kind" + std::to_string(kind)).c_str());

    if (kind == 1) {
        SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_DIAGNOSTICS, 0);
        HWND diag = diagWindowHandle();
        ASSERT_NE(diag, nullptr);
        EXPECT_EQ(guiOutsideWorkArea(diag), "") << "diagnostics at " << dpi << " DPI";
        SendMessageA(diag, WM_CLOSE, 0, 0);
        guiPump(100);
    }
}

INSTANTIATE_TEST_SUITE_P(Screen, ScreenPages, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return "kind" + std::to_string(i.param);
                         });

}  // namespace
