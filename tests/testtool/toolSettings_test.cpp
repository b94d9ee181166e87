// The remembered settings: the INI text read leniently (anything doubtful is
// the default), written back, and laid over the page's default inputs.
#include "toolSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "pageFakes.h"
#include "resourceIds.h"

namespace {

// One settings file as text and what must come of it. The text is a std::string because one row
// holds zero bytes, which a plain C string would end at.
struct FileCase {
    const char* what;
    std::string text;
    ToolSettings want;
};

// A row that gives no place means unplaced at 0,0, which is also what a file without a usable pair
// of coordinates must give.
ToolSettings settings(std::string port, std::string name, std::string address, bool placed = false,
                      int left = 0, int top = 0) {
    return ToolSettings{port, name, address, placed, left, top};
}

// Uses EXPECT throughout, so one bad row reports all its differing fields, each marked with the
// row's description.
void expectSame(const ToolSettings& got, const ToolSettings& want, const char* what) {
    EXPECT_EQ(got.listenPort, want.listenPort) << what;
    EXPECT_EQ(got.deviceName, want.deviceName) << what;
    EXPECT_EQ(got.readerAddress, want.readerAddress) << what;
    EXPECT_EQ(got.placed, want.placed) << what;
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.top, want.top) << what;
}

}  // namespace

// Each value is judged by itself: a bad one falls back to empty and the good ones beside it stay.
// The place is the exception, since left and top count only as a pair: left=100 without a usable
// top gives no place, and left reads 0 again. A later line of the same key replaces the earlier
// one even when it is bad, so a name "a" followed by an empty name ends empty. Text over the size
// limit is dropped whole, although its port line comes early and is good.
TEST(ToolSettingsFile, GoodAndCorruptFiles) {
    const ToolSettings none;
    const FileCase cases[] = {
        {"empty", "", none},
        {"whole listening file",
         "[settings]\r\nlistenPort=9100\r\ndeviceName=dev002\r\nleft=120\r\ntop=-8\r\n",
         settings("9100", "dev002", "", true, 120, -8)},
        {"dialing file, blanks, comments, LF only, no last newline",
         "; note\n# note\n [settings] \n readerAddress = 10.0.0.7 \nleft=0\ntop=0",
         settings("", "", "10.0.0.7", true, 0, 0)},
        {"GBK name", "[settings]\ndeviceName=\xC9\xE8\xB1\xB8\x31\n",
         settings("", "\xC9\xE8\xB1\xB8\x31", "")},
        {"keys outside the section", "listenPort=9100\n[other]\ndeviceName=x\n", none},
        {"unknown keys and a password are ignored",
         "[settings]\ndevicePassword=602417\ncolour=red\nlistenPort=9100\n",
         settings("9100", "", "")},
        {"last line of a key decides, a bad one too",
         "[settings]\nlistenPort=9100\nlistenPort=9200\ndeviceName=a\ndeviceName=\n",
         settings("9200", "", "")},
        {"ports out of range or not plain decimal",
         "[settings]\nlistenPort=0\n[settings]\nlistenPort=65536\n", none},
        {"port with a sign", "[settings]\nlistenPort=+80\n", none},
        {"port with junk", "[settings]\nlistenPort=80x\n", none},
        {"port too long", "[settings]\nlistenPort=000008800\n", none},
        {"name over 31 bytes", "[settings]\ndeviceName=" + std::string(32, 'n') + "\n", none},
        {"name of 31 bytes", "[settings]\ndeviceName=" + std::string(31, 'n') + "\n",
         settings("", std::string(31, 'n'), "")},
        {"name with a control byte", std::string("[settings]\ndeviceName=a\x01z\n"), none},
        {"name ending in half a character", "[settings]\ndeviceName=ab\xC9\n", none},
        {"name with a bad second byte", "[settings]\ndeviceName=\xC9\x0A\n", none},
        {"addresses that are not four parts of 0..255", "[settings]\nreaderAddress=256.1.1.1\n",
         none},
        {"address with three parts", "[settings]\nreaderAddress=10.0.7\n", none},
        {"address with five parts", "[settings]\nreaderAddress=10.0.0.7.1\n", none},
        {"address with an empty part", "[settings]\nreaderAddress=10..0.7\n", none},
        {"address with a name", "[settings]\nreaderAddress=reader.local\n", none},
        {"one coordinate only", "[settings]\nleft=100\n", none},
        {"coordinate that is no number", "[settings]\nleft=100\ntop=abc\n", none},
        {"coordinate far away", "[settings]\nleft=100\ntop=99999\n", none},
        {"binary garbage", std::string("\x00\xFF\xFE[settings\x00]\n=\n==\n\xC9", 16), none},
        {"longer than a settings file",
         "[settings]\nlistenPort=9100\n;" + std::string(TOOL_SETTINGS_FILE_MAX, 'x'), none},
    };
    for (const FileCase& c : cases) expectSame(toolSettingsParse(c.text), c.want, c.what);
}

// Formatting and parsing must agree on every value held: two-byte characters, a space inside the
// name, and coordinates out to 32000 either way, which the parser must therefore still accept.
TEST(ToolSettingsFile, WhatIsWrittenIsReadBack) {
    const ToolSettings written[] = {
        settings("9100", "\xC9\xE8\xB1\xB8 1", "", true, -32000, 32000),
        settings("", "", "192.168.1.195", true, 5, 6),
        settings("", "", "", false, 0, 0),
    };
    for (const ToolSettings& s : written) {
        const std::string text = toolSettingsFormat(s);
        // The written text serves as the failure message, so a mismatch shows the file that caused
        // it.
        expectSame(toolSettingsParse(text), s, text.c_str());
    }
    // Empty values get no line at all, rather than a key with nothing after it.
    EXPECT_EQ(toolSettingsFormat(settings("8800", "", "", false)).find("deviceName"),
              std::string::npos)
        << "only the values held";
}

// The caption decides, not the window's area. At the left edge 58 visible pixels are enough and 38
// are not. Vertically, a top of 744 leaves 24 of the 768 rows and passes, 745 leaves 23 and fails,
// and a top of -1 fails although nearly the whole window is visible.
TEST(ToolSettingsPlace, OnlyAPlaceWhoseCaptionCanBeGrabbed) {
    const SettingsRect screen = {0, 0, 1024, 768};
    struct Case {
        SettingsRect window;
        bool shown;
    } cases[] = {
        {{100, 100, 1058, 749}, true},      // wholly on the screen
        {{-900, 0, 58, 649}, true},         // mostly off to the left, a grip left
        {{-920, 0, 38, 649}, false},        // too little left to grab
        {{1000, 0, 1958, 649}, false},      // off to the right
        {{100, -1, 1058, 648}, false},      // caption above the screen
        {{100, 744, 1058, 1393}, true},     // caption just on the screen
        {{100, 745, 1058, 1394}, false},    // caption below it
        {{5000, 5000, 5958, 5649}, false},  // another monitor, since removed
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolSettingsPlaceShown(c.window, screen), c.shown)
            << c.window.left << "," << c.window.top;
}

// A window closed minimised or maximised keeps the normal place the system
// reports in workspace coordinates; it must come back where it stood.
TEST(ToolSettingsPlace, WorkspacePlaceTurnsIntoTheScreenPlaceItStoodAt) {
    // Left, top, right, bottom: a window of 958 by 649. It moves by the work area's offset within
    // its monitor: on the second monitor 1982 - 1920 = 62, so left becomes 162; on the monitor
    // left of the first -160 - -200 = 40, so top becomes 100. A taskbar at the right or bottom
    // gives an offset of 0.
    const SettingsRect place = {100, 60, 1058, 709};
    struct Case {
        const char* what;
        SettingsRect monitor, work;
        int left, top;
    } cases[] = {
        {"taskbar at the top", {0, 0, 1920, 1080}, {0, 40, 1920, 1080}, 100, 100},
        {"taskbar at the left", {0, 0, 1920, 1080}, {62, 0, 1920, 1080}, 162, 60},
        {"taskbar at the bottom", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 100, 60},
        {"taskbar at the right", {0, 0, 1920, 1080}, {0, 0, 1858, 1080}, 100, 60},
        // Only the taskbar's share counts, not where the monitor stands.
        {"second monitor, taskbar left", {1920, 0, 3840, 1080}, {1982, 0, 3840, 1080}, 162, 60},
        {"monitor left of the first", {-1280, -200, 0, 824}, {-1280, -160, 0, 824}, 100, 100},
    };
    for (const Case& c : cases) {
        const SettingsRect r = toolSettingsWorkspaceToScreen(place, c.monitor, c.work);
        EXPECT_EQ(r.left, c.left) << c.what;
        EXPECT_EQ(r.top, c.top) << c.what;
        // The whole window is shifted; moving only left and top would change its size.
        EXPECT_EQ(r.right - r.left, place.right - place.left) << c.what;
        EXPECT_EQ(r.bottom - r.top, place.bottom - place.top) << c.what;
    }
}

// The defaults go in first and the remembered values over them, so an input without a remembered
// value keeps its default. ToolSettings has no password field, so the password control shows its
// default here.
TEST(ToolSettingsPage, RememberedInputsReplaceTheDefaultsOfTheirRoleOnly) {
    FakeControls c;
    pageRoleListen.fillDefaults(c);
    const ToolSettings s = settings("9100", "dev002", "10.0.0.7");
    pageSettingsApply(s, c, pageRoleListen);
    EXPECT_EQ(c.controls[IDC_LISTEN_PORT].text, "9100");
    EXPECT_EQ(c.controls[IDC_DEVICE_NAME].text, "dev002");
    EXPECT_EQ(c.controls[IDC_DEVICE_PASSWORD].text, "602417");
    // The settings do hold a reader address, but the listening role must not write a control that
    // its page lacks.
    EXPECT_EQ(c.controls.count(IDC_READER_ADDRESS), 0u);

    FakeControls d;
    pageRoleDial.fillDefaults(d);
    // Empty means not remembered: it must leave the default standing, not blank the field.
    pageSettingsApply(settings("", "", ""), d, pageRoleDial);
    EXPECT_EQ(d.controls[IDC_READER_ADDRESS].text, "192.168.1.195") << "nothing remembered";
    pageSettingsApply(s, d, pageRoleDial);
    EXPECT_EQ(d.controls[IDC_READER_ADDRESS].text, "10.0.0.7");
    EXPECT_EQ(d.controls.count(IDC_LISTEN_PORT), 0u);
}

// Taking overwrites the port and name, which belong to the listening role. The dialing role's
// address and the window place must survive, or closing one tool would lose what the settings hold
// besides its own inputs.
TEST(ToolSettingsPage, TakenInputsKeepWhatTheOtherRoleAndThePlaceHold) {
    FakeControls c;
    pageRoleListen.fillDefaults(c);
    c.setText(IDC_LISTEN_PORT, "9300");
    c.setText(IDC_DEVICE_NAME, "dev003");
    c.setText(IDC_DEVICE_PASSWORD, "secret-word");
    ToolSettings s = settings("1", "x", "10.0.0.7", true, 40, 50);
    pageSettingsTake(s, c, pageRoleListen);
    expectSame(s, settings("9300", "dev003", "10.0.0.7", true, 40, 50), "listening");
    // The typed password has no place in ToolSettings, so it must not reach the text that goes to
    // disk.
    EXPECT_EQ(toolSettingsFormat(s).find("secret-word"), std::string::npos);

    // A port the page opens but the file would not read back is not kept.
    c.setText(IDC_LISTEN_PORT, "88ab");
    pageSettingsTake(s, c, pageRoleListen);
    // Empty, not the 9300 taken before: a bad input clears the remembered port instead of leaving
    // an older one behind.
    EXPECT_EQ(s.listenPort, "");
}
