// Remembered settings through the real window: what a successful Start used
// and where the window stood come back at the next start; a corrupt file or
// an off-screen place gives the defaults without a word.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "guiFixture.h"
#include "shell_win32.h"
#include "toolSettings.h"

namespace {

// The tests are shared by both roles; the program name decides which inputs exist on the page and
// which values to expect.
bool listening() { return std::string(GUI_SHELL_ROLE.program) == "harlowen-listen"; }

// A file that cannot be opened reads as an empty string, which StartThatFailsRemembersNothing
// relies on.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is on file before
    // the tool is started to read it.
    std::ofstream(path, std::ios::binary) << text;
}

RECT windowRect(HWND w) {
    RECT rc = {};
    GetWindowRect(w, &rc);
    return rc;
}

// The role's link inputs as the page shows them.
std::string shownInputs(Gui& gui) {
    if (!listening()) return gui.text(IDC_READER_ADDRESS);
    return gui.text(IDC_LISTEN_PORT) + " " + gui.text(IDC_DEVICE_NAME) + " " +
           gui.text(IDC_DEVICE_PASSWORD);
}
const char* defaultInputs() { return listening() ? "8800 dev001 602417" : "192.168.1.195"; }

// The window is held by pointer, not by the fixture itself, because a test has to put a settings
// file in place before the tool starts.
class Remembered : public ::testing::Test {
  protected:
    // Settings are forgotten before and after each test, so none starts from another's file or
    // place.
    void SetUp() override { guiForgetSettings(); }
    void TearDown() override {
        if (gui) {
            // The boxes are taken while the window object still exists; a box that a test expects
            // must be taken by that test, or it fails here.
            for (const MessageBoxSeen& b : gui->takeBoxes())
                ADD_FAILURE() << "unexpected message box: " << b.caption << " / " << b.text;
        }
        gui.reset();
        guiForgetSettings();
    }
    // Closes the window there is and starts the tool again.
    void restart() {
        if (gui) {
            for (const MessageBoxSeen& b : gui->takeBoxes())
                ADD_FAILURE() << "unexpected message box: " << b.caption << " / " << b.text;
        }
        // The old window has to go first: make_unique alone would build the new Gui before the
        // assignment destroyed the old one, and the new one would read the settings too early.
        gui.reset();
        gui = std::make_unique<Gui>();
    }
    std::unique_ptr<Gui> gui;
};

TEST_F(Remembered, InputsOfTheLastStartAndThePlaceComeBack) {
    // A file of the user's named like a temporary file of the settings.
    const std::string neighbour = guiSettingsFile() + ".new";
    writeFile(neighbour, "the user's own");
    restart();
    EXPECT_EQ(shownInputs(*gui), defaultInputs());
    std::string want;
    if (listening()) {
        gui->setText(IDC_LISTEN_PORT, "18917");
        gui->setText(IDC_DEVICE_NAME, "\xC9\xE8\xB1\xB8-7");  // GBK text
        gui->setText(IDC_DEVICE_PASSWORD, "not-kept-7");
        // Port and name are expected back, but the password field shows the default, since the
        // typed one is not stored.
        want = "18917 \xC9\xE8\xB1\xB8-7 602417";
    } else {
        gui->setAddress(127, 0, 0, 1);
        want = "127.0.0.1";
    }
    gui->click(IDC_START);
    ASSERT_EQ(gui->text(IDC_START), "停止");
    // Values typed after the Start are not the ones it used.
    if (listening()) gui->setText(IDC_DEVICE_NAME, "typed-later");
    // The same button stops the link again; the later name must not replace the one the Start
    // used.
    gui->click(IDC_START);
    // With SWP_NOSIZE the two zeros are ignored and only the place changes.
    SetWindowPos(gui->main(), nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    restart();
    EXPECT_EQ(shownInputs(*gui), want);
    EXPECT_EQ(windowRect(gui->main()).left, 37);
    EXPECT_EQ(windowRect(gui->main()).top, 41);
    const std::string file = readFile(guiSettingsFile());
    EXPECT_EQ(file.find("not-kept-7"), std::string::npos) << "never a password";
    // The default password is looked for as well, because the restarted page has shown it.
    EXPECT_EQ(file.find("602417"), std::string::npos) << "never a password";

    // Moved and closed again without a Start: the place changes, the inputs stay.
    SetWindowPos(gui->main(), nullptr, 90, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    restart();
    EXPECT_EQ(shownInputs(*gui), want);
    EXPECT_EQ(windowRect(gui->main()).left, 90);
    EXPECT_EQ(windowRect(gui->main()).top, 60);
    // Saving twice must neither overwrite nor remove the neighbour.
    EXPECT_EQ(readFile(neighbour), "the user's own");
}

TEST_F(Remembered, StartThatFailsRemembersNothing) {
    restart();
    if (!listening()) GTEST_SKIP() << "the dialing page opens whatever the address";
    gui->setText(IDC_LISTEN_PORT, "");
    gui->click(IDC_START);
    // Taking the box here also keeps TearDown from reporting it.
    EXPECT_EQ(gui->takeBoxes().size(), 1u) << "the refusal";
    EXPECT_EQ(readFile(guiSettingsFile()), "") << "nothing written yet";
}

TEST_F(Remembered, CorruptFilesGiveTheDefaultsWithoutAWord) {
    // The first text has an explicit length because its leading zero byte would otherwise end it
    // at once. The third holds a usable port, 9100, yet the listening tool must show 8800: a file
    // this large is not to be used in part.
    const std::string corrupt[] = {
        std::string("\x00\xFF\xFE garbage\r\n[settings\r\n=\r\n", 24),
        "[settings]\r\nlistenPort=99999\r\ndeviceName=" + std::string(200, 'n') +
            "\r\nreaderAddress=300.1.2.3\r\nleft=abc\r\ntop=12\r\n",
        "[settings]\r\nlistenPort=9100\r\n;" + std::string(100000, 'x') + "\r\n",
    };
    for (const std::string& text : corrupt) {
        // Closing a window saves its place, so it must be closed before the corrupt text is
        // written, or it would replace that text.
        gui.reset();
        writeFile(guiSettingsFile(), text);
        restart();
        EXPECT_EQ(shownInputs(*gui), defaultInputs());
    }
}

TEST_F(Remembered, AnOffScreenPlaceIsIgnored) {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // The virtual screen spans all monitors and its origin can be negative, so right and bottom
    // are origin plus size.
    const SettingsRect screen = {x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                 y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    const struct { int left, top; } places[] = {{20000, 20000}, {-3000, 50}, {100, -400}};
    for (const auto& p : places) {
        writeFile(guiSettingsFile(), "[settings]\r\nleft=" + std::to_string(p.left) +
                                         "\r\ntop=" + std::to_string(p.top) + "\r\n");
        restart();
        const RECT rc = windowRect(gui->main());
        // Only both coordinates together count as the refused place; a default may share one of
        // them by chance.
        EXPECT_FALSE(rc.left == p.left && rc.top == p.top) << p.left << "," << p.top;
        EXPECT_TRUE(toolSettingsPlaceShown({rc.left, rc.top, rc.right, rc.bottom}, screen))
            << rc.left << "," << rc.top;
        // Closed before the next round writes its file, for the same reason as above.
        gui.reset();
    }
}

}  // namespace
