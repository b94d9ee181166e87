// What only the dialing tool's page does: the reader address and the login
// settings in the system menu.
#include <windows.h>

#include <commctrl.h>

#include <cstring>

#include "guiFixture.h"
#include "loginSettings.h"
#include "netLinkState.h"
#include "netMessages.h"

namespace {

using DialPage = GuiTest;

TEST_F(DialPage, AddressDefaultAndStartWithoutAnyMessage) {
    EXPECT_EQ(gui.text(IDC_READER_ADDRESS), "192.168.1.195");
    DWORD shown = 0;  // in the four fields, not only the window text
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

struct Login {
    std::string name, password;
};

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
};

TEST_F(LoginSettingsTest, SystemMenuItemSetsTheLoginOfTheNextStart) {
    char item[64] = {};
    GetMenuStringA(GetSystemMenu(gui.main(), FALSE), IDM_LOGIN_SETTINGS, item, sizeof item,
                   MF_BYCOMMAND);
    EXPECT_STREQ(item, "登录设置...");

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

}  // namespace
