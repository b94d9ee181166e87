// The test tool's window on a screen of the scale the run gives (96, 120, 144
// or 192 DPI, each a run of its own): at a remembered place that the window,
// grown with the scale, would run off, it lies within the work area, cut to
// it where it is larger, and its page scrolls into view; the details dialog,
// a trend window and the diagnostics window stay on the screen too. The
// screenshots at 144 DPI are docs/'s.
#include <windows.h>

#include <fstream>
#include <string>

#include "diagWindow_win32.h"
#include "guiFixture.h"
#include "guiScreen_win32.h"
#include "tagRegistry.h"
#include "trendWindow_win32.h"

namespace {

RECT windowRect(HWND w) {
    RECT rc = {};
    GetWindowRect(w, &rc);
    return rc;
}

TEST(Screen, WindowAtItsRememberedPlaceKeepsToTheWorkAreaAndItsPageScrollsIntoView) {
    guiForgetSettings();
    std::ofstream(guiSettingsFile(), std::ios::binary) << "[settings]\r\nleft=300\r\ntop=50\r\n";
    {
        Gui gui;
        EXPECT_EQ(guiOutsideWorkArea(gui.main()), "") << guiScreenDpi() << " DPI";
        EXPECT_EQ(guiPageUnreachable(gui.main(), gui.page()), "") << guiScreenDpi() << " DPI";
        const RECT placed = windowRect(gui.main());
        if (guiScreenDpi() == 96) {
            // Where it fits, the window stands at its place, whole, as before.
            EXPECT_EQ(placed.left, 300);
            EXPECT_EQ(placed.top, 50);
            EXPECT_FALSE(guiScrolls(gui.main()));
        }
        // Minimised and back: the same window, its bars as they were.
        const bool scrolled = guiScrolls(gui.main());
        ShowWindow(gui.main(), SW_MINIMIZE);
        gui.pump(100);
        ShowWindow(gui.main(), SW_RESTORE);
        gui.pump(100);
        const RECT back = windowRect(gui.main());
        EXPECT_TRUE(EqualRect(&placed, &back));
        EXPECT_EQ(guiScrolls(gui.main()), scrolled);
        EXPECT_EQ(guiPageUnreachable(gui.main(), gui.page()), "") << "restored";
        for (const MessageBoxSeen& b : gui.takeBoxes())
            ADD_FAILURE() << "unexpected message box: " << b.caption << " / " << b.text;
    }
    guiForgetSettings();
}

class ScreenPage : public GuiTest {};

TEST_F(ScreenPage, PageWithTagsAndTheWindowsBesideItKeepToTheWorkArea) {
    logIn();
    reader->sendTag(4294967295u, 33, 0x00, {}, -30);
    reader->sendTag(513, 3, 0x61, {0x0A, 0xFF, 0x10}, -55);
    reader->sendTag(514, 1, 0xE0, {1, 2, 3, 4, 5, 6, 7}, -8);
    ASSERT_TRUE(gui.waitUntil([] { return tagRegistryCounters().count == 3; }, 3000));
    gui.tick();
    EXPECT_EQ(guiOutsideWorkArea(gui.main()), "");
    gui.screenshot(gui.main(), "page");
    if (guiScrolls(gui.main())) {
        for (UINT bar : {WM_HSCROLL, WM_VSCROLL}) SendMessageA(gui.main(), bar, SB_BOTTOM, 0);
        gui.screenshot(gui.main(), "page-end");
        for (UINT bar : {WM_HSCROLL, WM_VSCROLL}) SendMessageA(gui.main(), bar, SB_TOP, 0);
    }

    std::string outside = "not opened";
    gui.onDialog = [&](HWND dlg) {
        outside = guiOutsideWorkArea(dlg);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    };
    gui.click(IDC_DETAILS);
    gui.pump(200);
    gui.onDialog = nullptr;
    EXPECT_EQ(outside, "");

    // The windows beside the page: a tag's trend and the diagnostics.
    HWND trend = trendWindowOpen(gui.main(), 3, 513);
    ASSERT_NE(trend, nullptr);
    EXPECT_EQ(guiOutsideWorkArea(trend), "") << "trend";
    SendMessageA(trend, WM_CLOSE, 0, 0);
    SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_DIAGNOSTICS, 0);
    HWND diag = diagWindowHandle();
    ASSERT_NE(diag, nullptr);
    EXPECT_EQ(guiOutsideWorkArea(diag), "") << "diagnostics";
    SendMessageA(diag, WM_CLOSE, 0, 0);
    gui.pump(100);
}

}  // namespace
