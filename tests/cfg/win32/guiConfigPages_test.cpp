// The three reader configuration pages under Wine with readersim serial
// playing the reader on the other end of the pty: the window grows, every
// control shows the reply, the mode list and the eyes work, Apply writes the
// record the reader then holds, and every check of Apply speaks.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "cfgGui_win32.h"
#include "cfgResourceIds.h"
#include "cfgShellRules.h"

namespace {

// The controls that mode 1 shows and mode 0 hides. IDC_DEVICE is not among them: it stays visible
// in both modes and only its label and content change.
const int PLATFORM_SET[] = {IDC_PASSWORD_LABEL,    IDC_DEVICE_PASSWORD, IDC_EYE,
                            IDC_PLATFORM_IP_LABEL, IDC_PLATFORM_IP,     IDC_PLATFORM_PORT_LABEL,
                            IDC_PLATFORM_PORT};

// What differs between the pages of the three kinds. height is that of the whole window in pixels,
// movedUp how far its top edge rises from the first window. Half of any extra height goes above:
// kind 1 is 20 pixels taller than kind 3 (731 against 711) and starts 10 higher (270 against 260).
struct KindCase {
    int kind;
    const char* versionText;
    std::vector<int> rateLists;
    int height;
    int movedUp;
};

const KindCase KINDS[] = {
    {1, "SIM-485 V2.1", {IDC_RS485_BAUD, IDC_ANTENNA0_BAUD, IDC_ANTENNA1_BAUD}, 731, 270},
    {2, "SIM-ANT V2.1", {IDC_ANTENNA0_BAUD}, 592, 201},
    {3, "SIM-WIFI V2.1", {IDC_ANTENNA0_BAUD, IDC_ANTENNA1_BAUD}, 711, 260},
};

// Equal channels make a grey; the bound of 200 keeps white and very light greys from passing as
// the masked eye's pupil.
bool isGrey(COLORREF c) {
    return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) && GetRValue(c) < 200;
}
// Green must lead both other channels by more than 20, so no colour is both grey and green: (0,
// 128, 0) passes, (100, 115, 100) does not.
bool isGreen(COLORREF c) {
    return GetGValue(c) > GetRValue(c) + 20 && GetGValue(c) > GetBValue(c) + 20;
}

// Every test gets its own window and its own reader. The window with the port page already stands
// when SetUp runs, since it is built with the fixture; the reader starts only in showPage.
class ConfigPage : public ::testing::Test {
  protected:
    // A failed ASSERT here skips the test body, so a run without the port pair or the simulator
    // stops with its reason instead of a row of time-outs.
    void SetUp() override {
        ASSERT_FALSE(toolPort().empty()) << "run through comPair.sh";
        ASSERT_TRUE(SimReader::available()) << "READERSIM and the peer's device are needed";
    }
    // A test has to take each box it expects, through nextBox; whatever is still waiting at the
    // end fails it. This also catches a second box that came after nextBox had returned.
    void TearDown() override {
        for (const MessageBoxSeen& b : gui.watch().takeBoxes())
            ADD_FAILURE() << "unexpected message box: " << b.caption << " / " << b.text;
    }
    // A reader of the kind answers the port page's request.
    void showPage(int kind) {
        // The reader has to be up before the click, because opening the port sends the request it
        // answers. The list index is noted before the click too, to compare with what the new page
        // selects when it reopens the port.
        ASSERT_TRUE(reader.start(kind));
        ASSERT_TRUE(gui.selectPort(toolPort()));
        portIndex = gui.selection(IDC_PORT_LIST);
        gui.click(IDC_PORT_BUTTON);
        ASSERT_TRUE(guiWaitUntil([&] { return gui.pageKind() == kind; }, 5000))
            << "no page for kind " << kind;
    }
    // The one box Apply or the reader brought, within the bound.
    MessageBoxSeen nextBox(int ms = 3000) {
        // Taking the boxes removes them from the watch, so they are gathered outside the polling
        // lambda. Waiting ends at the first poll that finds any; two found together fail the
        // count, and none gives an empty box, whose text then fails the caller's comparison.
        std::vector<MessageBoxSeen> seen;
        guiWaitUntil(
            [&] {
                for (const MessageBoxSeen& b : gui.watch().takeBoxes()) seen.push_back(b);
                return !seen.empty();
            },
            ms);
        EXPECT_EQ(seen.size(), 1u);
        return seen.empty() ? MessageBoxSeen{} : seen[0];
    }
    // Apply, confirmed by the reader; its description of the record it took.
    std::string applyAndWaitForTheReader(int nth = 1) {
        // nth counts the "set " lines of the reader's whole run, so a second Apply to the same
        // reader has to pass 2. With the default it would be given the first record again.
        gui.click(IDC_APPLY);
        std::string line;
        EXPECT_TRUE(reader.waitForLine("set ", 3000, &line, nth));
        const MessageBoxSeen box = nextBox();
        EXPECT_EQ(box.text, "配置成功");
        EXPECT_EQ(box.caption, "提示");
        // The success box follows the reader's acknowledgement and comes from another thread than
        // the one that clicked, unlike the boxes of Apply's own checks.
        EXPECT_FALSE(box.onCallerThread);
        return line;
    }

    // Members are destroyed in reverse order, so the reader goes before the window and its open
    // port.
    CfgGui gui;
    SimReader reader;
    int portIndex = -1;
};

class EachKind : public ConfigPage, public ::testing::WithParamInterface<KindCase> {};

TEST_P(EachKind, GrowsTheWindowShowsTheReplyAndWritesWhatTheReaderThenHolds) {
    const KindCase& k = GetParam();
    // Taken before the page appears, as showPage resizes and moves the window.
    const RECT before = gui.windowRect();
    showPage(k.kind);

    const RECT r = gui.windowRect();
    EXPECT_EQ(r.bottom - r.top, k.height);
    EXPECT_EQ(before.top - r.top, k.movedUp);
    EXPECT_EQ(r.left, before.left);
    EXPECT_EQ(r.right - r.left, before.right - before.left);

    // Port group: the port reopened by the page.
    EXPECT_EQ(gui.selection(IDC_PORT_LIST), portIndex);
    EXPECT_FALSE(gui.enabled(IDC_PORT_LIST));
    EXPECT_EQ(gui.text(IDC_PORT_BUTTON), "关闭串口");
    EXPECT_EQ(gui.text(IDC_VERSION), k.versionText);

    EXPECT_EQ(gui.address(IDC_IP_ADDRESS), "192.168.1.195");
    EXPECT_EQ(gui.address(IDC_SUBNET_MASK), "255.255.255.0");
    EXPECT_EQ(gui.address(IDC_GATEWAY), "192.168.1.1");
    for (int id : k.rateLists) {
        EXPECT_EQ(gui.entries(id),
                  (std::vector<std::string>{"9600", "19200", "38400", "57600", "115200（默认）"}));
        // Index 4 is the last of the five entries, 115200, and the record carries the same index:
        // an untouched list is written as 4 further down.
        EXPECT_EQ(gui.selection(id), 4) << id;
        EXPECT_TRUE(gui.enabled(id)) << id;
    }
    // Only kind 1 has the RS485 list and only kind 2 lacks the dual antenna box, so the box's
    // state is read just where it exists.
    EXPECT_EQ(GetDlgItem(gui.page(), IDC_RS485_BAUD) != nullptr, k.kind == 1);
    EXPECT_EQ(GetDlgItem(gui.page(), IDC_DUAL_ANTENNA) != nullptr, k.kind != 2);
    if (k.kind != 2) {
        EXPECT_FALSE(gui.checked(IDC_DUAL_ANTENNA));
    }
    EXPECT_TRUE(gui.enabled(IDC_MODE));
    EXPECT_EQ(gui.entries(IDC_MODE),
              (std::vector<std::string>{"等待平台连接（默认）", "主动连接平台"}));
    // The list index equals the connectMode the record carries: 1 calls the platform, 0 waits for
    // it.
    EXPECT_EQ(gui.selection(IDC_MODE), 1);
    EXPECT_EQ(gui.text(IDC_DEVICE_LABEL), "设备名称：");
    EXPECT_EQ(gui.text(IDC_DEVICE), "dev001");
    EXPECT_EQ(gui.text(IDC_DEVICE_PASSWORD), "602417");
    EXPECT_EQ(gui.passwordChar(IDC_DEVICE_PASSWORD), '*');
    EXPECT_EQ(gui.address(IDC_PLATFORM_IP), "192.168.1.100");
    EXPECT_EQ(gui.text(IDC_PLATFORM_PORT), "8800");
    for (int id : PLATFORM_SET) EXPECT_TRUE(gui.visible(id)) << id;
    EXPECT_TRUE(gui.enabled(IDC_APPLY));
    if (k.kind == 3) {
        EXPECT_EQ(gui.text(IDC_WIFI_NAME), "sim-wifi");
        EXPECT_EQ(gui.text(IDC_WIFI_PASSWORD), "wifi-602417");
        EXPECT_EQ(gui.passwordChar(IDC_WIFI_PASSWORD), '*');
        EXPECT_TRUE(gui.enabled(IDC_WIFI_EYE));
        EXPECT_FALSE(gui.checked(IDC_DHCP));
    }
    guiScreenshot(gui.main(), ("page-kind" + std::to_string(k.kind)).c_str());

    // Mode switching refills from the stored reply, whatever was typed.
    gui.setText(IDC_DEVICE, "typed");
    gui.choose(IDC_MODE, 0);
    // One edit control serves both modes: the device ID in mode 0, the device name in mode 1. Each
    // switch loads the value of the chosen mode, so "typed" is lost.
    EXPECT_EQ(gui.text(IDC_DEVICE_LABEL), "设备ID：");
    EXPECT_EQ(gui.text(IDC_DEVICE), "1001");
    for (int id : PLATFORM_SET) EXPECT_FALSE(gui.visible(id)) << id;
    gui.choose(IDC_MODE, 1);
    EXPECT_EQ(gui.text(IDC_DEVICE), "dev001");
    for (int id : PLATFORM_SET) EXPECT_TRUE(gui.visible(id)) << id;

    // The eye shows the password in clear and masks it again; its picture
    // follows: the pupil, drawn at (11, 11), is grey while masked, green in clear.
    EXPECT_TRUE(isGrey(gui.pixel(IDC_EYE, 11 + 12, 11 + 8)));
    gui.click(IDC_EYE);
    EXPECT_EQ(gui.passwordChar(IDC_DEVICE_PASSWORD), 0);
    EXPECT_EQ(gui.text(IDC_DEVICE_PASSWORD), "602417");
    EXPECT_TRUE(isGreen(gui.pixel(IDC_EYE, 11 + 12, 11 + 8)));
    guiScreenshot(gui.main(), ("page-kind" + std::to_string(k.kind) + "-eye-open").c_str());
    gui.click(IDC_EYE);
    EXPECT_EQ(gui.passwordChar(IDC_DEVICE_PASSWORD), '*');
    if (k.kind == 3) {
        // The WIFI password's eye, the same pictures at the same place, acts
        // on its own password only.
        EXPECT_TRUE(isGrey(gui.pixel(IDC_WIFI_EYE, 11 + 12, 11 + 8)));
        gui.click(IDC_WIFI_EYE);
        EXPECT_EQ(gui.passwordChar(IDC_WIFI_PASSWORD), 0);
        EXPECT_EQ(gui.text(IDC_WIFI_PASSWORD), "wifi-602417");
        EXPECT_TRUE(isGreen(gui.pixel(IDC_WIFI_EYE, 11 + 12, 11 + 8)));
        EXPECT_EQ(gui.passwordChar(IDC_DEVICE_PASSWORD), '*');
        EXPECT_TRUE(isGrey(gui.pixel(IDC_EYE, 11 + 12, 11 + 8)));
        guiScreenshot(gui.main(), "page-kind3-wifi-eye-open");
        gui.click(IDC_WIFI_EYE);
        EXPECT_EQ(gui.passwordChar(IDC_WIFI_PASSWORD), '*');
        EXPECT_TRUE(isGrey(gui.pixel(IDC_WIFI_EYE, 11 + 12, 11 + 8)));
        gui.click(IDC_WIFI_EYE);  // left in clear: the next reply masks it again
    }

    // Apply writes the page; the reader reports every field it took.
    const std::string name = "gui-dev" + std::to_string(k.kind);
    gui.setText(IDC_DEVICE, name);
    gui.setText(IDC_PLATFORM_PORT, "9900");
    gui.setAddress(IDC_PLATFORM_IP, 10, 0, 0, k.kind);
    gui.choose(IDC_ANTENNA0_BAUD, 2);
    // The reader's line is compared whole, so the pieces must follow the order in which it prints
    // them for each kind. The entry chosen above, index 2 (38400), must turn up in one rate only,
    // while the others keep 4.
    std::string expected = "set connectMode=1 deviceName=\"" + name +
                           "\" devicePassword=\"602417\" platformIp=10.0.0." +
                           std::to_string(k.kind) + " platformPort=9900";
    if (k.kind == 3) expected += " dhcp=0";
    expected += " ipAddress=192.168.1.195 subnetMask=255.255.255.0 gateway=192.168.1.1";
    if (k.kind == 1) expected += " rs485Baud=4 antenna0Baud=2 antenna1Baud=4 dualAntenna=0";
    if (k.kind == 2) expected += " antenna1Baud=2";  // the page's only list
    if (k.kind == 3) expected += " antenna0Baud=2 antenna1Baud=4 dualAntenna=0";
    // In mode 1 the device ID goes out as 0, although the reply held 1001 and mode 0 showed it.
    expected += " deviceId=0";
    if (k.kind == 3) expected += " wifiName=\"sim-wifi\" wifiPassword=\"wifi-602417\"";
    EXPECT_EQ(applyAndWaitForTheReader(), expected);
    EXPECT_EQ(gui.text(IDC_PORT_BUTTON), "关闭串口");  // the port stays open

    // A second reply re-initialises the page shown, from what the reader holds now.
    const HWND page = gui.page();
    // A marker only a refill can replace: once the field reads the applied name, the second reply
    // has reached the page.
    gui.setText(IDC_DEVICE, "typed");
    // The first click closes the port and locks the page, the next opens it and asks again. That
    // request is the reader's second, after the one showPage caused, hence the 2 below.
    gui.click(IDC_PORT_BUTTON);
    EXPECT_FALSE(gui.enabled(IDC_APPLY));
    if (k.kind == 3) {
        EXPECT_FALSE(gui.enabled(IDC_WIFI_EYE));
    }
    gui.click(IDC_PORT_BUTTON);
    EXPECT_TRUE(reader.waitForLine("info asked", 3000, nullptr, 2));
    ASSERT_TRUE(guiWaitUntil([&] { return gui.text(IDC_DEVICE) == name; }, 3000));
    // A reply of the same kind refills the existing page rather than building another. The list
    // count below shows that filling it again does not append the modes a second time.
    EXPECT_EQ(gui.page(), page);
    EXPECT_EQ(gui.windowRect().bottom - gui.windowRect().top, k.height);
    EXPECT_EQ(gui.text(IDC_PLATFORM_PORT), "9900");
    EXPECT_TRUE(gui.enabled(IDC_APPLY));
    EXPECT_EQ(gui.entries(IDC_MODE).size(), 2u);
    if (k.kind == 3) {
        EXPECT_EQ(gui.passwordChar(IDC_WIFI_PASSWORD), '*');
        EXPECT_TRUE(gui.enabled(IDC_WIFI_EYE));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachKind, ::testing::ValuesIn(KINDS),
                         [](const ::testing::TestParamInfo<KindCase>& i) {
                             return "kind" + std::to_string(i.param.kind);
                         });

}  // namespace

// Kind 3 is used because its page has the DHCP box and the WIFI fields besides what the others
// check.
TEST_F(ConfigPage, EveryCheckOfApplySpeaksAndSendsNothingDhcpSendsNoAddresses) {
    showPage(3);
    // Puts a valid page back before each case, so that only the case's own edit can be refused.
    // DHCP is unchecked first, since checking it empties and locks the addresses. Choosing the
    // mode refills its fields even if that mode was already selected, which the runs of mode 1
    // cases rely on.
    auto restore = [&](int mode) {
        gui.clickCheck(IDC_DHCP, false);
        gui.setAddress(IDC_IP_ADDRESS, 192, 168, 1, 195);
        gui.setAddress(IDC_SUBNET_MASK, 255, 255, 255, 0);
        gui.setAddress(IDC_GATEWAY, 192, 168, 1, 1);
        gui.setText(IDC_WIFI_NAME, "sim-wifi");
        gui.setText(IDC_WIFI_PASSWORD, "wifi-602417");
        gui.choose(IDC_MODE, mode);  // refills the mode's fields from the reply
    };
    // edit spoils the restored page in one respect; message is the exact text Apply must then
    // show.
    struct Case {
        int mode;
        std::function<void()> edit;
        const char* message;
    };
    // The gateway case runs in mode 0 to show that addresses are checked there too. The length
    // case is one over its limit: 32 bytes where 31 fit.
    const Case cases[] = {
        {1, [&] { gui.clearAddress(IDC_PLATFORM_IP); }, "平台IP格式不对"},
        {1, [&] { gui.setText(IDC_PLATFORM_PORT, ""); }, "平台端口不能为空"},
        {1, [&] { gui.setText(IDC_DEVICE, ""); }, "设备名称不能为空"},
        {1, [&] { gui.setText(IDC_DEVICE_PASSWORD, ""); }, "设备密码不能为空"},
        {1, [&] { gui.clearAddress(IDC_SUBNET_MASK); }, "IP格式不对"},
        {0, [&] { gui.clearAddress(IDC_GATEWAY); }, "IP格式不对"},
        // Unchecking DHCP leaves the three addresses empty.
        {1,
         [&] {
             gui.clickCheck(IDC_DHCP, true);
             gui.clickCheck(IDC_DHCP, false);
         },
         "IP格式不对"},
        // With DHCP the addresses are not checked.
        {1,
         [&] {
             gui.clickCheck(IDC_DHCP, true);
             gui.setText(IDC_WIFI_NAME, "");
         },
         "WIFI名称不能为空"},
        {1, [&] { gui.setText(IDC_WIFI_PASSWORD, ""); }, "WIFI密码不能为空"},
        {0, [&] { gui.setText(IDC_DEVICE, ""); }, "设备ID不能为空"},
        // Values the reader would hold otherwise than typed.
        {1, [&] { gui.setText(IDC_PLATFORM_PORT, "880070000"); }, "平台端口应为1到65535之间的数字"},
        {0, [&] { gui.setText(IDC_DEVICE, "99999999999"); },
         "设备ID应为-2147483648到2147483647之间的整数"},
        {1, [&] { gui.setText(IDC_WIFI_NAME, std::string(32, 'w')); },
         "WIFI名称太长：最多31个字节，一个汉字占2个"},
        // Text the program's code page would send as '?', pasted as Unicode.
        {1, [&] { SetWindowTextW(GetDlgItem(gui.page(), IDC_DEVICE), L"gate\U0001F600"); },
         "设备名称含有读卡器不能保存的字符 U+1F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        restore(c.mode);
        c.edit();
        gui.click(IDC_APPLY);
        const MessageBoxSeen box = nextBox();
        EXPECT_EQ(box.text, c.message);
        EXPECT_TRUE(box.infoIcon);
        // The check runs inside the click itself, so its box belongs to the clicking thread;
        // nothing has gone to the reader yet.
        EXPECT_TRUE(box.onCallerThread);
    }
    // Time for a wrongly sent record to arrive. The bound of 0 then only looks at the lines
    // already there, which covers all the cases at once.
    guiPump(300);
    EXPECT_FALSE(reader.waitForLine("set ", 0));

    // DHCP checked: the address controls lock, empty, and zeros go out.
    restore(1);
    gui.clickCheck(IDC_DHCP, true);
    for (int id : {IDC_IP_ADDRESS, IDC_SUBNET_MASK, IDC_GATEWAY}) {
        EXPECT_FALSE(gui.enabled(id)) << id;
        EXPECT_EQ(gui.address(id), "") << id;
    }
    // The default nth of 1 fits, as none of the refused cases produced a "set " line.
    const std::string line = applyAndWaitForTheReader();
    EXPECT_NE(line.find(" dhcp=1 ipAddress=0.0.0.0 subnetMask=0.0.0.0 gateway=0.0.0.0 "),
              std::string::npos)
        << line;
}

TEST_F(ConfigPage, Mode0WritesTheLoginSetFromTheSystemMenuAndTheTypedDeviceId) {
    showPage(1);
    bool dialogSeen = false;
    // The hook has to be in place before the menu command is sent: the dialog is filled in and
    // closed from inside that call, and dialogSeen is checked as soon as it returns.
    gui.watch().onDialog = [&](HWND dlg) {
        dialogSeen = true;
        EXPECT_EQ(windowText(dlg), "模式0登录设置");
        EXPECT_EQ(windowText(GetDlgItem(dlg, IDC_WAIT_LOGIN_NAME)), "admin");
        HWND password = GetDlgItem(dlg, IDC_WAIT_LOGIN_PASSWORD);
        // The password field must be a masked edit, yet its text can still be read and must be the
        // reader's current password.
        EXPECT_NE(GetWindowLongA(password, GWL_STYLE) & ES_PASSWORD, 0);
        EXPECT_EQ(windowText(password), "602417");
        SetDlgItemTextA(dlg, IDC_WAIT_LOGIN_NAME, "ops");
        SetWindowTextA(password, "pw9");
        SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    };
    SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_WAIT_LOGIN, 0);
    EXPECT_TRUE(dialogSeen);

    // The login was set while mode 1 was shown and has to survive the switch. In mode 0 it goes
    // out as deviceName and devicePassword, the typed number as deviceId, and the platform's
    // address and port as zeros.
    gui.choose(IDC_MODE, 0);
    gui.setText(IDC_DEVICE, "1234");
    EXPECT_EQ(applyAndWaitForTheReader(),
              "set connectMode=0 deviceName=\"ops\" devicePassword=\"pw9\" platformIp=0.0.0.0 "
              "platformPort=0 ipAddress=192.168.1.195 subnetMask=255.255.255.0 "
              "gateway=192.168.1.1 rs485Baud=4 antenna0Baud=4 antenna1Baud=4 dualAntenna=0 "
              "deviceId=1234");
}
