// What only the dialing tool's page does: the reader address and the login
// settings in the system menu.
#include <windows.h>

#include <commctrl.h>

#include <cstring>

#include "diagProbe_win32.h"
#include "diagWindow_win32.h"
#include "guiFixture.h"
#include "loginSettings.h"
#include "netDiagView.h"
#include "netLinkState.h"
#include "netMessages.h"

namespace {

using DialPage = GuiTest;

// A start and a stop without any reader answer. The address is locked while the tool runs, since
// the link already uses it, and the same button then stops the tool and unlocks it.
TEST_F(DialPage, AddressDefaultAndStartWithoutAnyMessage) {
    EXPECT_EQ(gui.text(IDC_READER_ADDRESS), "192.168.1.195");
    DWORD shown = 0;  // in the four fields, not only the window text
    // IPM_GETADDRESS returns the number of fields that are filled, so 4 means none is blank.
    EXPECT_EQ(SendDlgItemMessageA(gui.page(), IDC_READER_ADDRESS, IPM_GETADDRESS, 0,
                                  reinterpret_cast<LPARAM>(&shown)),
              4);
    EXPECT_EQ(shown, DWORD(MAKEIPADDRESS(192, 168, 1, 195)));
    EXPECT_TRUE(gui.enabled(IDC_READER_ADDRESS));
    // Never Start towards the default address: the tests dial loopback only.
    gui.setAddress(127, 0, 0, 1);
    EXPECT_EQ(gui.text(IDC_READER_ADDRESS), "127.0.0.1");
    gui.click(IDC_START);
    EXPECT_TRUE(gui.takeBoxes().empty());
    EXPECT_FALSE(gui.enabled(IDC_READER_ADDRESS));
    Datagram req;
    ASSERT_TRUE(reader->socket().receive(LOGIN_REQ, &req, 3000));
    EXPECT_EQ(req.bytes.size(), 43u);
    gui.click(IDC_START);
    EXPECT_TRUE(gui.enabled(IDC_READER_ADDRESS));
    EXPECT_EQ(gui.text(IDC_START), "开始");
}

// A reader that refuses the login, then takes it: the diagnostics window
// tells the refusal and shows the login's bytes without the password.
TEST_F(DialPage, DiagnosticsTellARefusedLoginUntilTheReaderTakesIt) {
    netDiagLog().clear();
    SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_DIAGNOSTICS, 0);
    ASSERT_NE(diagWindowHandle(), nullptr);
    LoopbackSocket& sock = reader->socket();
    gui.setAddress(127, 0, 0, 1);
    gui.click(IDC_START);
    Datagram req;
    ASSERT_TRUE(sock.receive(LOGIN_REQ, &req, 3000));
    sock.send(req.from, NET_VERSION_4, LOGIN_ACK, Bytes{NET_RESULT_AUTH_FAILED});
    const std::string refused = "读卡器拒绝登录：请检查登录设置中的设备名称和设备密码。";
    // The answer arrives through the socket and the advice through the window's timer, so the test
    // pumps messages until the text appears instead of reading it at once.
    EXPECT_TRUE(gui.waitUntil([&] { return diagShown(IDC_DIAG_ADVICE) == refused; }, 3000))
        << diagShown(IDC_DIAG_ADVICE);
    // At least two rows, the request and its refusal; a repeated login may add more.
    ASSERT_GE(diagRowCount(), 2);
    EXPECT_EQ(diagRow(0)[3], "LOGIN_REQ");
    EXPECT_EQ(diagRow(0)[4], std::to_string(req.bytes.size()));
    diagSelect({0});
    gui.pump(50);
    const std::string hex = diagShown(IDC_DIAG_HEX);
    EXPECT_EQ(hex.substr(0, 11), "51 4B 52 46");
    // The login carries the password, so its digits as hex bytes must not appear in the pane.
    EXPECT_EQ(hex.find("36 30 32 34 31 37"), std::string::npos) << hex;  // "602417"

    // The first click stops, the second starts again, which brings a new login for the reader to
    // accept.
    gui.click(IDC_START);
    gui.click(IDC_START);
    ASSERT_TRUE(sock.receive(LOGIN_REQ, &req, 3000));
    sock.send(req.from, NET_VERSION_4, LOGIN_ACK, Bytes{NET_RESULT_OK});
    EXPECT_TRUE(gui.waitUntil([] { return netLoggedIn() == 1; }, 3000));
    EXPECT_TRUE(gui.waitUntil([] { return diagShown(IDC_DIAG_ADVICE).empty(); }, 3000))
        << diagShown(IDC_DIAG_ADVICE);
}

struct Login {
    std::string name, password;
};

// Decodes a login as the reader would. Each buffer has 17 bytes, room for 16 and the terminating
// zero; a payload that does not decode fails the test and the result may be empty.
Login loginOf(const Datagram& d) {
    char name[17] = {}, password[17] = {};
    const Bytes p = d.payload();
    EXPECT_TRUE(netLoginReqDecode(p.data(), p.size(), name, password));
    return {name, password};
}

class LoginSettingsTest : public GuiTest {
  protected:
    void TearDown() override {
        // The login settings outlive the window, so without this the next test would start with
        // the login typed here.
        loginSettingsReset();
        GuiTest::TearDown();
    }
    // Opens the dialog from the system menu, types the values and ends it
    // with button.
    void setLogin(const char* name, const char* password, int button) {
        // Read before the hook fills caption, so only the first dialog of a test is captured as a
        // picture.
        const bool first = caption.empty();
        gui.onDialog = [&, first](HWND dlg) {
            caption = windowText(dlg);
            // Read before the new values are typed: this is what the dialog itself put in the
            // field.
            shownName = windowText(GetDlgItem(dlg, IDC_LOGIN_NAME));
            masked = GetWindowLongA(GetDlgItem(dlg, IDC_LOGIN_PASSWORD), GWL_STYLE) & ES_PASSWORD;
            SetDlgItemTextA(dlg, IDC_LOGIN_NAME, name);
            SetDlgItemTextA(dlg, IDC_LOGIN_PASSWORD, password);
            if (first) gui.screenshot(dlg, "login-settings");
            SendMessageA(dlg, WM_COMMAND, button, 0);
        };
        // The dialog opens and ends inside this call, so the hook has to be in place before it and
        // can be removed right after.
        SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_LOGIN_SETTINGS, 0);
        gui.onDialog = nullptr;
    }
    std::string caption, shownName;
    bool masked = false;
};

// Typed settings take effect at a start. A running session keeps the login it began with, even
// when it repeats the request.
TEST_F(LoginSettingsTest, SystemMenuItemSetsTheLoginOfTheNextStart) {
    char item[64] = {};
    GetMenuStringA(GetSystemMenu(gui.main(), FALSE), IDM_LOGIN_SETTINGS, item, sizeof item,
                   MF_BYCOMMAND);
    EXPECT_STREQ(item, "登录设置...");

    // The password has 25 characters; the login carries the first 16, so it ends at "longe".
    setLogin("operator", "s3cret-and-longer-than-16", IDOK);
    EXPECT_EQ(caption, "登录设置");
    EXPECT_EQ(shownName, "admin");
    EXPECT_TRUE(masked);

    gui.setAddress(127, 0, 0, 1);
    gui.click(IDC_START);
    Datagram req;
    ASSERT_TRUE(reader->socket().receive(LOGIN_REQ, &req, 3000));
    Login l = loginOf(req);
    EXPECT_EQ(l.name, "operator");
    EXPECT_EQ(l.password, "s3cret-and-longe");  // 16 bytes

    // Changed while running: the repeated login keeps the old values.
    setLogin("other", "pw", IDOK);
    // The reader has not answered, so within three ticks the tool sends its login again.
    gui.tick(3);
    ASSERT_TRUE(reader->socket().receive(LOGIN_REQ, &req, 3000));
    l = loginOf(req);
    EXPECT_EQ(l.name, "operator");

    // Cancel keeps what was set.
    setLogin("ignored", "ignored", IDCANCEL);
    // The dialog opened with "other": it shows what is set, not what the running session uses.
    EXPECT_EQ(shownName, "other");
    // Stop and start. The new login must carry "other" and not the cancelled "ignored".
    gui.click(IDC_START);
    gui.click(IDC_START);
    ASSERT_TRUE(reader->socket().receive(LOGIN_REQ, &req, 3000));
    l = loginOf(req);
    EXPECT_EQ(l.name, "other");
    EXPECT_EQ(l.password, "pw");
}

}  // namespace
