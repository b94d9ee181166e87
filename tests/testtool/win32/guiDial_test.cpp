// What only the dialing tool's page does: the reader address and the login
// settings in the system menu.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "diagProbe_win32.h"
#include "diagWindow_win32.h"
#include "guiFixture.h"
#include "linkStatus.h"
#include "loginSettings.h"
#include "netDefaultLink.h"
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

// The line below the status box tells a reader that does not answer from
// one that refuses the login and from one that took it; "未连接" says none of it.
TEST_F(DialPage, StatusLineTellsNoAnswerFromARefusalFromTheLogin) {
    EXPECT_EQ(gui.text(IDC_LINK_STATUS), "");
    // Nobody at 127.0.0.3: the first login, the retries, then no answer.
    gui.setAddress(127, 0, 0, 3);
    gui.click(IDC_START);
    EXPECT_EQ(gui.text(IDC_LINK_STATUS), "正在登录 (第 1 次)");
    gui.tick(3);
    EXPECT_EQ(gui.text(IDC_LINK_STATUS), "正在登录 (第 2 次)");
    gui.tick(10);
    EXPECT_EQ(gui.text(IDC_LINK_STATUS), "无应答");
    EXPECT_EQ(gui.text(IDC_DEVICE_STATE), "未连接");
    gui.click(IDC_START);
    EXPECT_EQ(gui.text(IDC_LINK_STATUS), "");

    // The reader refuses the login.
    LoopbackSocket& sock = reader->socket();
    gui.setAddress(127, 0, 0, 1);
    gui.click(IDC_START);
    Datagram req;
    ASSERT_TRUE(sock.receive(LOGIN_REQ, &req, 3000));
    sock.send(req.from, NET_VERSION_4, LOGIN_ACK, Bytes{NET_RESULT_AUTH_FAILED});
    // Handled once the link has told it; the line shows it at the next tick
    // (one tick sends no login again).
    ASSERT_TRUE(gui.waitUntil(
        [] { return linkStatusWatch().facts().refusal == NetVerdict::LoginRefused; }, 3000));
    gui.tick();
    EXPECT_EQ(gui.text(IDC_LINK_STATUS), "登录被拒绝");
    EXPECT_EQ(gui.text(IDC_DEVICE_STATE), "未连接");

    // Then takes it: connected, since the time it did.
    gui.click(IDC_START);
    gui.click(IDC_START);
    ASSERT_TRUE(sock.receive(LOGIN_REQ, &req, 3000));
    SYSTEMTIME before;
    GetLocalTime(&before);
    sock.send(req.from, NET_VERSION_4, LOGIN_ACK, Bytes{NET_RESULT_OK});
    ASSERT_TRUE(gui.waitUntil([] { return netLoggedIn() == 1; }, 3000));
    gui.tick();
    const std::string line = gui.text(IDC_LINK_STATUS);
    const std::string connected = "已连接 ";
    ASSERT_EQ(line.size(), connected.size() + 8) << line;
    EXPECT_EQ(line.substr(0, connected.size()), connected);
    char hour[3];
    std::snprintf(hour, sizeof hour, "%02u", unsigned(before.wHour));
    EXPECT_EQ(line.substr(connected.size(), 2), hour) << line;  // minutes may have turned
    EXPECT_EQ(line[connected.size() + 2], ':');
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
        loginSettingsReset();
        GuiTest::TearDown();
    }
    // Opens the dialog from the system menu, types the values and ends it
    // with button.
    void setLogin(const char* name, const char* password, int button) {
        const bool first = caption.empty();
        gui.onDialog = [&, first](HWND dlg) {
            caption = windowText(dlg);
            GetWindowRect(dlg, &dialogRect);
            shownName = windowText(GetDlgItem(dlg, IDC_LOGIN_NAME));
            masked = GetWindowLongA(GetDlgItem(dlg, IDC_LOGIN_PASSWORD), GWL_STYLE) & ES_PASSWORD;
            SetDlgItemTextA(dlg, IDC_LOGIN_NAME, name);
            SetDlgItemTextA(dlg, IDC_LOGIN_PASSWORD, password);
            if (first) gui.screenshot(dlg, "login-settings");
            SendMessageA(dlg, WM_COMMAND, button, 0);
        };
        SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_LOGIN_SETTINGS, 0);
        gui.onDialog = nullptr;
    }
    std::string caption, shownName;
    bool masked = false;
    RECT dialogRect = {};
};

TEST_F(LoginSettingsTest, SystemMenuItemSetsTheLoginOfTheNextStart) {
    char item[64] = {};
    GetMenuStringA(GetSystemMenu(gui.main(), FALSE), IDM_LOGIN_SETTINGS, item, sizeof item,
                   MF_BYCOMMAND);
    EXPECT_STREQ(item, "登录设置...");

    setLogin("operator", "s3cret-and-longer-than-16", IDOK);
    EXPECT_EQ(caption, "登录设置");
    expectCentredOver(dialogRect, gui.main());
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
    gui.tick(3);
    ASSERT_TRUE(reader->socket().receive(LOGIN_REQ, &req, 3000));
    l = loginOf(req);
    EXPECT_EQ(l.name, "operator");

    // Cancel keeps what was set.
    setLogin("ignored", "ignored", IDCANCEL);
    EXPECT_EQ(shownName, "other");
    gui.click(IDC_START);
    gui.click(IDC_START);
    ASSERT_TRUE(reader->socket().receive(LOGIN_REQ, &req, 3000));
    l = loginOf(req);
    EXPECT_EQ(l.name, "other");
    EXPECT_EQ(l.password, "pw");
}

// An empty user name is refused with a box; the dialog stays open with what
// was typed, and the login set before is kept.
TEST_F(LoginSettingsTest, EmptyUserNameIsRefused) {
    setLogin("operator", "pw1", IDOK);
    std::vector<std::string> boxes;
    HWND login = nullptr;
    bool stillOpen = false;
    gui.onDialog = [&](HWND dlg) {
        if (GetDlgItem(dlg, IDC_LOGIN_NAME)) {
            login = dlg;
            SetDlgItemTextA(dlg, IDC_LOGIN_NAME, "");
            SetDlgItemTextA(dlg, IDC_LOGIN_PASSWORD, "pw2");
            PostMessageA(dlg, WM_COMMAND, IDOK, 0);
            return;
        }
        boxes.push_back(windowText(GetDlgItem(dlg, 0xFFFF)) + " | " + windowText(dlg));
        stillOpen = IsWindow(login) && IsWindowVisible(login);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        PostMessageA(login, WM_COMMAND, IDCANCEL, 0);
    };
    SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_LOGIN_SETTINGS, 0);
    gui.onDialog = nullptr;
    EXPECT_EQ(boxes, std::vector<std::string>{"用户名不能为空 | 提示"});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(loginSettingsName(), "operator");
    EXPECT_EQ(loginSettingsPassword(), "pw1");
}

}  // namespace
