// The four page templates as the windows show them: size, every control with
// an id in its place, the fixed labels, and the styles that carry behaviour.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cfgGui_win32.h"
#include "cfgResourceIds.h"

namespace {

// Dialog units; x < 0 where the page lacks the control.
struct Spot {
    int x, y;
};
// One size serves all three pages and only the place differs, so a control that needs another size
// on one page doesn't fit this table.
struct Control {
    int id;
    int w, h;
    Spot at[3];  // RS485 page (105), WIFI page (107), single-antenna page (111)
};
// The loop in ConfigurationPages tests x alone, so a real spot must never have a negative x.
constexpr Spot NONE = {-1, -1};

// Each row is checked on each configuration page, for presence or for absence: IDC_DHCP must lie
// at (210, 91) on the WIFI page and must not exist on the other two. A control added to a template
// needs a row here to have its place checked.
const Control CONTROLS[] = {
    {IDC_PORT_LIST, 60, 45, {{55, 15}, {55, 15}, {55, 15}}},
    {IDC_PORT_BUTTON, 50, 14, {{210, 14}, {210, 14}, {210, 14}}},
    {IDC_VERSION, 77, 8, {{62, 34}, {62, 34}, {62, 34}}},
    {IDC_WIFI_NAME, 110, 12, {NONE, {55, 60}, NONE}},
    {IDC_WIFI_PASSWORD, 110, 12, {NONE, {55, 74}, NONE}},
    {IDC_WIFI_EYE, 24, 17, {NONE, {167, 72}, NONE}},  // an addition
    {IDC_IP_ADDRESS, 79, 12, {{55, 62}, {55, 89}, {55, 62}}},
    {IDC_SUBNET_MASK, 79, 12, {{55, 75}, {55, 102}, {55, 75}}},
    {IDC_GATEWAY, 79, 12, {{55, 89}, {55, 116}, {55, 89}}},
    {IDC_DHCP, 58, 10, {NONE, {210, 91}, NONE}},
    {IDC_RS485_BAUD, 62, 51, {{76, 122}, NONE, NONE}},
    {IDC_ANTENNA0_BAUD, 62, 52, {{76, 155}, {76, 147}, {76, 122}}},
    {IDC_ANTENNA1_BAUD, 62, 52, {{205, 155}, {205, 147}, NONE}},
    {IDC_DUAL_ANTENNA, 220, 12, {{21, 175}, {21, 167}, NONE}},
    // 8 units wider than first drawn: its text did not fit at 125 % and above.
    {IDC_DUAL_WARNING, 152, 8, {{34, 187}, {34, 179}, NONE}},
    {IDC_MODE, 79, 30, {{55, 214}, {55, 206}, {55, 155}}},
    {IDC_DEVICE_LABEL, 34, 8, {{19, 232}, {19, 224}, {19, 173}}},
    {IDC_DEVICE, 65, 12, {{55, 230}, {55, 222}, {55, 171}}},
    {IDC_PASSWORD_LABEL, 34, 8, {{144, 232}, {144, 224}, {144, 173}}},
    {IDC_DEVICE_PASSWORD, 65, 12, {{179, 230}, {179, 222}, {179, 171}}},
    {IDC_EYE, 24, 17, {{246, 228}, {246, 220}, {246, 169}}},
    {IDC_PLATFORM_IP_LABEL, 33, 8, {{19, 248}, {19, 240}, {19, 189}}},
    {IDC_PLATFORM_IP, 79, 12, {{55, 246}, {55, 238}, {55, 187}}},
    {IDC_PLATFORM_PORT_LABEL, 34, 8, {{144, 248}, {144, 240}, {144, 189}}},
    {IDC_PLATFORM_PORT, 65, 12, {{179, 245}, {179, 237}, {179, 186}}},
    {IDC_APPLY, 50, 14, {{110, 271}, {110, 263}, {110, 212}}},
};

// Goes by the window class. The zeroed buffer leaves an empty name if the call fails, which counts
// as not a combo box.
bool isCombo(HWND w) {
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    return std::string(cls) == "ComboBox";
}

// A combo box's window is as tall as its edit; the template's height
// includes the drop-down list.
void expectAt(HWND page, int id, int x, int y, int w, int h) {
    // The last two members hold a width and a height, not a right and bottom edge. MapDialogRect
    // scales each member by itself, so after it want.right is the width in pixels.
    RECT want = {x, y, w, h};
    MapDialogRect(page, &want);
    HWND c = GetDlgItem(page, id);
    // Ends only this function, so the caller goes on to its next control.
    ASSERT_NE(c, nullptr) << id;
    RECT got;
    GetWindowRect(c, &got);
    // From screen coordinates to the page's own, as the templates give them. The 2 stands for the
    // two corner points of the rectangle.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&got), 2);
    EXPECT_EQ(got.left, want.left) << id;
    EXPECT_EQ(got.top, want.top) << id;
    EXPECT_EQ(got.right - got.left, want.right) << id;
    if (!isCombo(c)) {
        EXPECT_EQ(got.bottom - got.top, want.bottom) << id;
    }
}

// Measures the whole window, not its client area, so a border or caption on the page would show as
// extra pixels.
void expectSize(HWND page, int w, int h) {
    RECT want = {0, 0, w, h};
    MapDialogRect(page, &want);
    RECT got;
    GetWindowRect(page, &got);
    EXPECT_EQ(got.right - got.left, want.right);
    EXPECT_EQ(got.bottom - got.top, want.bottom);
}

// Texts of the children without an id of their own, group box titles included. They come in the
// order of the child windows, and the tests compare whole lists, so a label moved within a
// template fails as well as a changed one.
std::vector<std::string> labels(HWND page) {
    std::vector<std::string> out;
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // An id of -1 may come back as -1 or as 65535; the mask makes both equal.
        if ((GetDlgCtrlID(c) & 0xFFFF) == 0xFFFF) out.push_back(windowText(c));
    }
    return out;
}

// Gives 0 for a control the page lacks: a check that a style is set then fails, but a check that
// one is not set would pass unnoticed.
LONG style(HWND page, int id) { return GetWindowLongA(GetDlgItem(page, id), GWL_STYLE); }

// Pairs of controls whose windows overlap; a group box frames others and
// does not count.
std::vector<std::string> overlaps(HWND page) {
    std::vector<HWND> controls;
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[32] = {};
        GetClassNameA(c, cls, sizeof cls);
        const LONG s = GetWindowLongA(c, GWL_STYLE);
        // The button type is a number, not a set of flags, so it is compared whole. An owner-drawn
        // button (11) shares bits with BS_GROUPBOX (7) and a plain bit test would drop the eye
        // buttons too.
        if (std::string(cls) == "Button" && (s & BS_TYPEMASK) == BS_GROUPBOX) continue;
        controls.push_back(c);
    }
    std::vector<std::string> out;
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            RECT a, b, both;
            GetWindowRect(controls[i], &a);
            GetWindowRect(controls[j], &b);
            // A control's top and height become pixels apiece, each rounded:
            // two that touch in dialog units may share one pixel row or
            // column. An overlap in dialog units is wider than that.
            a.right -= 1;
            a.bottom -= 1;
            b.right -= 1;
            b.bottom -= 1;
            // With one rectangle's bottom at 10 and the other's top at 9, the trimmed bottom is 9
            // and nothing intersects; with the top at 8 one row is left and the pair is reported.
            if (IntersectRect(&both, &a, &b)) {
                // Labels share one id, so the text is what tells them apart in a failure.
                out.push_back(std::to_string(GetDlgCtrlID(controls[i])) + " \"" +
                              windowText(controls[i]) + "\" / " +
                              std::to_string(GetDlgCtrlID(controls[j])) + " \"" +
                              windowText(controls[j]) + "\"");
            }
        }
    }
    return out;
}

TEST(Templates, PortPage) {
    CfgGui gui;
    HWND page = gui.page();
    const LONG pageStyle = GetWindowLongA(page, GWL_STYLE);
    EXPECT_EQ(pageStyle & (WS_CHILD | WS_VISIBLE | WS_SYSMENU), WS_CHILD | WS_VISIBLE | WS_SYSMENU);
    // WS_CAPTION is two bits, border and dialog frame; 0 means the page has neither.
    EXPECT_EQ(pageStyle & WS_CAPTION, 0);
    expectSize(page, 286, 65);
    // Four units left of its place on the configuration pages, hence not taken from CONTROLS.
    expectAt(page, IDC_PORT_LIST, 51, 15, 60, 45);
    expectAt(page, IDC_PORT_BUTTON, 210, 14, 50, 14);
    EXPECT_EQ(labels(page), (std::vector<std::string>{"串口号：", "串口选择"}));
    EXPECT_NE(style(page, IDC_PORT_LIST) & CBS_SORT, 0);
    // The two low bits hold the combo type. Testing CBS_DROPDOWN (2) as a flag would also accept
    // CBS_DROPDOWNLIST (3), which has no edit field to type in.
    EXPECT_EQ(style(page, IDC_PORT_LIST) & 3, CBS_DROPDOWN);
    EXPECT_TRUE(gui.watch().takeBoxes().empty());
}

TEST(Templates, ConfigurationPages) {
    struct PageCase {
        // The column indexes Control::at and doesn't follow the kind: kind 3 uses column 1 and
        // kind 2 uses column 2.
        int kind, column, w, h;
        std::vector<std::string> labels;
    };
    const PageCase pages[] = {
        {1,
         0,
         285,
         296,
         {"串口选择", "串口号：", "版本：", "网络配置", "IP  地址：", "子网掩码：", "默认网关：",
          "RS485配置", "RS485波特率：", "天线配置", "读卡天线0波特率：", "读卡天线1波特率：",
          "连接配置", "连接模式："}},
        {3,
         1,
         284,
         283,
         {"串口选择", "串口号：", "版本：", "网络配置", "WIFI名称：", "WIFI密码：", "IP  地址：",
          "子网掩码：", "默认网关：", "天线配置", "读卡天线0波特率：", "读卡天线1波特率：",
          "连接配置", "连接模式："}},
        {2,
         2,
         285,
         233,
         {"串口选择", "串口号：", "版本：", "网络配置", "IP  地址：", "子网掩码：", "默认网关：",
          "天线配置", "读卡天线0波特率：", "连接配置", "连接模式："}},
    };
    // Declared outside the loop, so one peer answers for all three kinds while each kind gets a
    // new window.
    RawPeer peer;
    ASSERT_TRUE(peer.ok());
    for (const PageCase& p : pages) {
        SCOPED_TRACE(p.kind);
        CfgGui gui;
        ASSERT_TRUE(gui.selectPort(toolPort()));
        gui.click(IDC_PORT_BUTTON);
        peer.receive(10, 3000);
        // The kind sent here decides which page the program shows; the wait that follows must
        // succeed before anything is measured, or the port page would be.
        ASSERT_TRUE(peer.sendInfo(2, uint8_t(p.kind), p.kind == 3 ? 157 : 93));
        ASSERT_TRUE(guiWaitUntil([&] { return gui.pageKind() == p.kind; }, 5000));
        HWND page = gui.page();

        expectSize(page, p.w, p.h);
        for (const Control& c : CONTROLS) {
            const Spot s = c.at[p.column];
            if (s.x < 0) {
                EXPECT_EQ(GetDlgItem(page, c.id), nullptr) << c.id;
            } else {
                expectAt(page, c.id, s.x, s.y, c.w, c.h);
            }
        }
        EXPECT_EQ(labels(page), p.labels);
        EXPECT_EQ(gui.text(IDC_PORT_BUTTON), "关闭串口");  // "打开串口" in the template
        EXPECT_EQ(gui.text(IDC_PASSWORD_LABEL), "设备密码：");
        EXPECT_EQ(gui.text(IDC_PLATFORM_IP_LABEL), "平台   IP：");
        EXPECT_EQ(gui.text(IDC_PLATFORM_PORT_LABEL), "平台端口：");
        EXPECT_EQ(gui.text(IDC_APPLY), "应用");
        if (p.kind != 2) {
            EXPECT_EQ(gui.text(IDC_DUAL_ANTENNA), "  0号读卡器占用全部两个天线接口，1号读卡器空缺");
            EXPECT_EQ(gui.text(IDC_DUAL_WARNING), "！！！此模式需要两个天线接口都连接好读卡天线");
        }
        if (p.kind == 3) {
            EXPECT_EQ(gui.text(IDC_DHCP), "  启动用DHCP");
            EXPECT_NE(style(page, IDC_WIFI_PASSWORD) & ES_PASSWORD, 0);
        }
        // Only the port list sorts (the page tests' recorder does the same).
        EXPECT_NE(style(page, IDC_PORT_LIST) & CBS_SORT, 0);
        // Not every page has all four lists, so those missing are passed over; their absence is
        // already checked against CONTROLS.
        for (int id : {IDC_MODE, IDC_RS485_BAUD, IDC_ANTENNA0_BAUD, IDC_ANTENNA1_BAUD}) {
            if (GetDlgItem(page, id)) {
                EXPECT_EQ(style(page, id) & CBS_SORT, 0) << id;
            }
        }
        EXPECT_EQ(style(page, IDC_EYE) & BS_TYPEMASK, BS_OWNERDRAW);
        if (p.kind == 3) {
            EXPECT_EQ(style(page, IDC_WIFI_EYE) & BS_TYPEMASK, BS_OWNERDRAW);
            EXPECT_NE(style(page, IDC_WIFI_EYE) & WS_VISIBLE, 0);
        }
        // Compared with an empty list rather than tested for emptiness, so that a failure prints
        // the overlapping pairs.
        EXPECT_EQ(overlaps(page), std::vector<std::string>{});
        EXPECT_NE(style(page, IDC_DEVICE) & ES_AUTOHSCROLL, 0);
        // The dialog manager draws an edit's border as a sunken edge.
        EXPECT_TRUE((style(page, IDC_DEVICE) & WS_BORDER) ||
                    (GetWindowLongA(GetDlgItem(page, IDC_DEVICE), GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
        EXPECT_TRUE(gui.watch().takeBoxes().empty());
    }
}

}  // namespace
