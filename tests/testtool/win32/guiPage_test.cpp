// The control page of either tool, driven through its window with a reader
// logged in over loopback.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "guiFixture.h"
#include "netDefaultLink.h"
#include "netLinkState.h"
#include "netMessages.h"
#include "pageRefusals.h"
#include "tagCells.h"
#include "tagRegistry.h"

namespace {

// Works the control page through its window while a reader on loopback sends tags and receives
// calls and short messages. The PageShell tests look at the page without a login: texts, places,
// enabled controls, painting. The Page tests log in first, then follow one of two paths: from
// inputs and a click to the bytes the reader gets, or from a reader's report through the tag
// registry to the table cells. A report reaches the registry before it is drawn, so these tests
// wait for the registry and then send a tick. The same tests serve both tools and ask the page
// which one it is.
const int kCallInputs[] = {IDC_CALL_SUBSTATION, IDC_CALL_TAG, IDC_GREEN, IDC_RED, IDC_BUZZER};
// The details button is switched together with the short message controls, so it is checked with
// them.
const int kSmsBox[] = {IDC_SMS_SUBSTATION, IDC_SMS_TAG,  IDC_SMS_NUMBER,
                       IDC_SMS_TEXT,       IDC_SMS_SEND, IDC_DETAILS};

using PageShell = GuiTest;

TEST_F(PageShell, MainWindowAndTextsInCodePage936) {
    char cls[64] = {};
    GetClassNameA(gui.main(), cls, sizeof cls);
    EXPECT_STREQ(cls, "TESSARY");
    EXPECT_EQ(windowText(gui.main()), "HarlowenV1.8");
    RECT r;
    GetWindowRect(gui.main(), &r);
    EXPECT_EQ(r.right - r.left, 958);
    EXPECT_EQ(r.bottom - r.top, 649);
    EXPECT_EQ(GetPropA(gui.main(), "Quillorn__20190109_QK"), reinterpret_cast<HANDLE>(1));
    EXPECT_EQ(GetParent(gui.page()), gui.main());
    // The byte comparisons of narrow texts below rest on this code page.
    EXPECT_EQ(GetACP(), 936u);

    // The texts read back as GBK bytes.
    const std::string start = gui.text(IDC_START);
    // Written as bytes, so the check does not depend on how the compiler encoded the literal; 开始
    // is two characters of two bytes each.
    EXPECT_EQ(start, std::string("\xBF\xAA\xCA\xBC"));  // 开始
    EXPECT_EQ(gui.text(IDC_CALL), "呼叫");
    EXPECT_EQ(gui.text(IDC_SMS_SEND), "发送");
    EXPECT_EQ(gui.text(IDC_DETAILS), "详情");
    EXPECT_EQ(gui.text(IDC_PREV_PAGE), "上一页");
    EXPECT_EQ(gui.text(IDC_NEXT_PAGE), "下一页");
    EXPECT_EQ(gui.text(IDC_GREEN), "绿灯");
    EXPECT_EQ(gui.text(IDC_RED), "红灯");
    EXPECT_EQ(gui.text(IDC_BUZZER), "蜂鸣器");
    EXPECT_EQ(gui.text(IDC_DEVICE_STATE), "未连接");
    // Owner-drawn cells are drawn from their wide text, whatever the system's
    // code page is.
    wchar_t wide[16] = {};
    GetWindowTextW(GetDlgItem(gui.page(), IDC_DEVICE_STATE), wide, 16);
    EXPECT_EQ(std::wstring(wide), std::wstring(L"\u672A\u8FDE\u63A5"));  // 未连接
    EXPECT_EQ(gui.text(IDC_TAG_TOTAL), "0");
    EXPECT_EQ(gui.text(IDC_OFFLINE_COUNT), "0");
    const char* header[] = {"序号", "分站号", "卡号", "欠压", "附加数据", "dB / cm", "活跃次数"};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(gui.cell(-1, k), header[k]) << k;
    for (int k = 0; k < 7; ++k) EXPECT_EQ(gui.cell(0, k), "") << k;
    gui.screenshot(gui.main(), "page-start");
}

// Collects the texts of all descendants, not just direct children. The callback cannot capture, so
// the vector travels through the LPARAM; TRUE keeps the enumeration going.
std::vector<std::string> childTexts(HWND parent) {
    std::vector<std::string> texts;
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM out) {
            reinterpret_cast<std::vector<std::string>*>(out)->push_back(windowText(w));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// Tells the two tools apart: a page with a reader address control is the dialing one. GetDlgItem
// gives null when the page has no such control.
bool dialing(Gui& gui) { return GetDlgItem(gui.page(), IDC_READER_ADDRESS) != nullptr; }

TEST_F(PageShell, LabelsOfThePage) {
    const std::vector<std::string> texts = childTexts(gui.page());
    std::vector<const char*> labels = {"模式配置",   "声光提醒", "分站：",     "ID号：",
                                       "提醒模式：", "短信通知", "短信编号：", "短信内容：",
                                       "状态",       "设备状态", "标签总数",   "掉线个数"};
    if (dialing(gui)) {
        labels.push_back("连接到：");
    } else {
        for (const char* l : {"侦听端口：", "设备名称：", "设备密码："}) labels.push_back(l);
    }
    // Labels are looked up by text alone, so their order and ids do not matter here.
    for (const char* l : labels) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), l), texts.end()) << l;
    }
}

// Where a control sits on the page, in dialog units of the page's font.
struct Place {
    int id, x, y, w, h;
};

void expectAt(Gui& gui, const Place& p) {
    // Position and size are converted each on its own, as the dialog manager does.
    RECT want = {p.x, p.y, p.w, p.h};
    // Right and bottom hold the width and height here, not edges, so they are compared with
    // differences of the measured rectangle below.
    MapDialogRect(gui.page(), &want);
    RECT got;
    GetWindowRect(GetDlgItem(gui.page(), p.id), &got);
    // A null source window means screen coordinates; the RECT is passed as its two corner points.
    MapWindowPoints(nullptr, gui.page(), reinterpret_cast<POINT*>(&got), 2);
    EXPECT_EQ(got.left, want.left) << p.id;
    EXPECT_EQ(got.top, want.top) << p.id;
    EXPECT_EQ(got.right - got.left, want.right) << p.id;
    EXPECT_EQ(got.bottom - got.top, want.bottom) << p.id;
}

TEST_F(PageShell, ControlsWhereTheTemplatePutsThem) {
    const bool dial = dialing(gui);
    // The dialing page's left column below its link box sits 3 units higher.
    const int dy = dial ? -3 : 0;
    const Place left[] = {
        {IDC_CALL_SUBSTATION, 51, 68, 50, 12},
        {IDC_CALL_TAG, 51, 82, 50, 12},
        {IDC_CALL, 105, 70, 28, 20},
        {IDC_GREEN, 31, 106, 23, 10},
        {IDC_RED, 63, 106, 25, 10},
        {IDC_BUZZER, 94, 106, 35, 10},
        {IDC_SMS_SUBSTATION, 51, 128, 50, 12},
        {IDC_SMS_TAG, 51, 142, 50, 12},
        {IDC_SMS_NUMBER, 51, 156, 50, 12},
        {IDC_SMS_TEXT, 51, 170, 81, 27},
        {IDC_SMS_SEND, 105, 132, 28, 20},
        {IDC_DEVICE_STATE, 77, 208, 29, 11},
        {IDC_TAG_TOTAL, 77, 219, 26, 9},
        {IDC_OFFLINE_COUNT, 77, 230, 24, 9},
        {IDC_DETAILS, 105, 217, 28, 20},
    };
    // By value, so the shift stays out of the table: the call button at y 70 is expected at 67 on
    // the dialing page.
    for (Place p : left) {
        p.y += dy;
        expectAt(gui, p);
    }
    if (dial) {
        expectAt(gui, {IDC_READER_ADDRESS, 50, 17, 84, 12});
        expectAt(gui, {IDC_START, 105, 32, 28, 20});
    } else {
        expectAt(gui, {IDC_LISTEN_PORT, 51, 17, 50, 12});
        expectAt(gui, {IDC_DEVICE_NAME, 51, 30, 50, 12});
        expectAt(gui, {IDC_DEVICE_PASSWORD, 51, 43, 50, 12});
        expectAt(gui, {IDC_START, 105, 26, 28, 20});
    }
    expectAt(gui, {IDC_PREV_PAGE, 252, 231, 50, 15});
    expectAt(gui, {IDC_NEXT_PAGE, 344, 231, 50, 15});
    const int colX[] = {155, 186, 217, 263, 294, 375, 416};
    const int colW[] = {30, 30, 45, 30, 80, 40, 45};
    for (int c = 0; c < CELL_COUNT; ++c) {
        // Cells count row by row, with the header as row -1. With seven columns, cell 6 is the
        // last header cell at y 13, and cell 9 gives row 9 / 7 - 1 = 0 and column 2, so x 217, y
        // 30, width 45.
        const int row = c / TAG_COLUMNS - 1;
        const int col = c % TAG_COLUMNS;
        expectAt(gui, {cellId(c), colX[col], row < 0 ? 13 : 30 + 16 * row, colW[col], 15});
    }
    // The page has no spare margin: its client area is exactly the template's size.
    RECT page = {0, 0, 476, 257};
    MapDialogRect(gui.page(), &page);
    RECT client;
    GetClientRect(gui.page(), &client);
    EXPECT_EQ(client.right, page.right);
    EXPECT_EQ(client.bottom, page.bottom);
}

// Before a Start the page can still be paged, but nothing can be entered for a call or a short
// message.
TEST_F(PageShell, StoppedAfterInitialisation) {
    EXPECT_TRUE(gui.enabled(IDC_START));
    EXPECT_TRUE(gui.enabled(IDC_PREV_PAGE));
    EXPECT_TRUE(gui.enabled(IDC_NEXT_PAGE));
    EXPECT_FALSE(gui.enabled(IDC_CALL));
    for (int id : kCallInputs) EXPECT_FALSE(gui.enabled(id)) << id;
    for (int id : kSmsBox) EXPECT_FALSE(gui.enabled(id)) << id;
    // Green and buzzer are checked from the start; the call tests below rely on this where they do
    // not set the boxes.
    EXPECT_EQ(IsDlgButtonChecked(gui.page(), IDC_GREEN), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(gui.page(), IDC_RED), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(gui.page(), IDC_BUZZER), BST_CHECKED);
}

TEST_F(PageShell, AltSlashAndAltQuestionMarkOpenTheAboutBox) {
    struct Seen {
        std::string caption, text, button;
    };
    std::vector<Seen> seen;
    // Runs while the dialog is open and has to end it. The OK is posted, not sent, so the dialog
    // closes after this function has returned.
    gui.onDialog = [&](HWND dlg) {
        seen.push_back(
            {windowText(dlg), windowText(GetDlgItem(dlg, -1)), windowText(GetDlgItem(dlg, IDOK))});
        if (seen.size() == 1) gui.screenshot(dlg, "about");
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    };
    // Alt held: in the key state and in bit 29 of the character message.
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit of a key's byte means that the key is down.
    keys[VK_MENU] |= 0x80;
    SetKeyboardState(keys);
    SetFocus(gui.main());
    for (char key : {'/', '?'}) {
        PostMessageA(gui.main(), WM_SYSCHAR, key, 0x20000000);
        gui.pump(300);
    }
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.caption, "关于 Tessary");
        EXPECT_EQ(s.text, "Tessary，1.0 版");
        EXPECT_EQ(s.button, "确定");
    }
    // Addressed to a control of the page, the key opens nothing.
    PostMessageA(GetDlgItem(gui.page(), IDC_NEXT_PAGE), WM_SYSCHAR, '/', 0x20000000);
    gui.pump(300);
    EXPECT_EQ(seen.size(), 2u);
    // Releases Alt again; the state belongs to the thread and would otherwise be seen by later
    // tests. The mask keeps the low bit, the toggle state.
    keys[VK_MENU] &= 0x7F;
    SetKeyboardState(keys);
}

using Page = GuiTest;

TEST_F(Page, StartAndStopSwitchTheControlsAndTexts) {
    logIn();
    EXPECT_EQ(gui.text(IDC_START), "停止");
    EXPECT_EQ(gui.text(IDC_CALL), "启动");
    EXPECT_TRUE(gui.enabled(IDC_CALL));
    for (int id : kCallInputs) EXPECT_TRUE(gui.enabled(id)) << id;
    for (int id : kSmsBox) EXPECT_TRUE(gui.enabled(id)) << id;
    reader->sendTag(513, 3, 0, {}, -60);
    // The report arrives on its own time, so the registry is awaited first; the tick then draws
    // what it holds.
    ASSERT_TRUE(gui.waitUntil([] { return tagRegistryCounters().count == 1; }, 3000));
    gui.tick();
    EXPECT_EQ(gui.text(IDC_DEVICE_STATE), "已连接");

    gui.click(IDC_START);
    EXPECT_EQ(netLoggedIn(), 0);
    EXPECT_EQ(gui.text(IDC_DEVICE_STATE), "未连接") << "the link is closed";
    EXPECT_EQ(gui.cell(0, 2), "513") << "the rows stay";
    EXPECT_EQ(gui.text(IDC_START), "开始");
    // The button does not go back to the 呼叫 it shows before the first Start.
    EXPECT_EQ(gui.text(IDC_CALL), "启动");
    EXPECT_FALSE(gui.enabled(IDC_CALL));
    for (int id : kCallInputs) EXPECT_FALSE(gui.enabled(id)) << id;
    for (int id : kSmsBox) EXPECT_FALSE(gui.enabled(id)) << id;
    // Without ageing, the rows that stay in the table can no longer expire.
    EXPECT_FALSE(tagRegistryCounters().ageingOn);
}

// The box a refusal opens: the page's caption without an icon, or the
// system's own caption with the information icon.
void expectBox(Gui& gui, const PageRefusal& told) {
    const auto boxes = gui.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << told.text;
    EXPECT_EQ(boxes[0].text, told.text);
    // No caption in the table stands for the system's own. Its wording depends on the system's
    // language, so it is only checked to be there and not to be the page's.
    if (told.caption) {
        EXPECT_EQ(boxes[0].caption, told.caption);
        EXPECT_FALSE(boxes[0].infoIcon) << told.text;
    } else {
        EXPECT_NE(boxes[0].caption, kTip);
        EXPECT_FALSE(boxes[0].caption.empty());
        EXPECT_TRUE(boxes[0].infoIcon) << told.text;
    }
}

// All five inputs are set for each row, so a refusal comes from that row alone.
TEST_F(Page, EveryCallRefusalWithItsCaption) {
    logIn();
    for (const CallRefusal& c : kCallRefusals) {
        gui.setText(IDC_CALL_TAG, c.tag);
        gui.setText(IDC_CALL_SUBSTATION, c.substation);
        gui.setChecked(IDC_GREEN, c.green);
        gui.setChecked(IDC_RED, c.red);
        gui.setChecked(IDC_BUZZER, c.buzzer);
        gui.click(IDC_CALL);
        expectBox(gui, c.told);
        EXPECT_EQ(gui.text(IDC_CALL), "启动");
        // A call that had started would have locked this input.
        EXPECT_TRUE(gui.enabled(IDC_CALL_TAG));
    }
    Datagram d;
    // One wait after the loop covers the whole table: a datagram sent by any of the refused clicks
    // would turn up here.
    EXPECT_FALSE(reader->socket().receive(reader->callType(), &d, 300));
}

TEST_F(Page, EveryShortMessageRefusalWithItsCaption) {
    logIn();
    for (const SmsRefusal& c : kSmsRefusals) {
        gui.setText(IDC_SMS_TAG, c.tag);
        gui.setText(IDC_SMS_SUBSTATION, c.substation);
        gui.setText(IDC_SMS_NUMBER, c.number);
        gui.click(IDC_SMS_SEND);
        expectBox(gui, c.told);
    }
    Datagram d;
    // As with the calls, silence after the loop shows that no refused message was sent.
    EXPECT_FALSE(reader->socket().receive(reader->smsType(), &d, 300));
}

// Decodes a call and checks its length of 7 bytes. The struct starts zeroed, so after a failed
// decode the caller compares zeros, not leftovers.
NetCall callOf(const Datagram& d) {
    NetCall c{};
    const Bytes p = d.payload();
    EXPECT_TRUE(netCallDecode(p.data(), p.size(), &c));
    EXPECT_EQ(p.size(), 7u);
    return c;
}

TEST_F(Page, CallRepeatedEachTickUntilStoppedWith255) {
    logIn();
    gui.setText(IDC_CALL_TAG, "-1");
    // -1 is accepted and goes out as the largest 32-bit number, 4294967295.
    gui.setText(IDC_CALL_SUBSTATION, "33");
    gui.setChecked(IDC_RED, true);  // green, red, buzzer: code 5
    gui.click(IDC_CALL);
    EXPECT_EQ(gui.text(IDC_CALL), "停止");
    EXPECT_FALSE(gui.enabled(IDC_CALL_TAG));
    EXPECT_FALSE(gui.enabled(IDC_GREEN));
    gui.tick(2);
    auto calls = reader->socket().collect(reader->callType(), 500);
    // The click sends the first call at once and each of the two ticks repeats it: 1 + 2 = 3.
    ASSERT_EQ(calls.size(), 3u);
    for (const Datagram& d : calls) {
        const NetCall c = callOf(d);
        EXPECT_EQ(c.substation, 33);
        EXPECT_EQ(c.tagId, 4294967295u);
        EXPECT_EQ(c.alertLength, 5);
        EXPECT_EQ(c.lightMode, 5);
    }

    gui.click(IDC_CALL);
    EXPECT_EQ(gui.text(IDC_CALL), "启动");
    EXPECT_TRUE(gui.enabled(IDC_CALL_TAG));
    gui.tick(2);
    calls = reader->socket().collect(reader->callType(), 500);
    // The second click sends one call with light mode 255 to the same tag; the two ticks after it
    // add nothing.
    ASSERT_EQ(calls.size(), 1u);
    const NetCall stop = callOf(calls[0]);
    EXPECT_EQ(stop.lightMode, 255);
    EXPECT_EQ(stop.alertLength, 1);
    EXPECT_EQ(stop.tagId, 4294967295u);
}

// The page's own one-second timer, not ticks sent by the test.
TEST_F(Page, RealTimerRepeatsTheCallAndRedrawsThePage) {
    // This test must not call gui.tick(), which would stop the very timer it checks.
    logIn();
    reader->sendTag(513, 3, 0, {}, -60);
    EXPECT_TRUE(gui.waitUntil([this] { return gui.cell(0, 2) == "513"; }, 2500))
        << "the timer's redraw shows the tag";
    EXPECT_EQ(gui.text(IDC_DEVICE_STATE), "已连接");

    gui.setText(IDC_CALL_TAG, "513");
    gui.setText(IDC_CALL_SUBSTATION, "3");
    gui.click(IDC_CALL);
    int calls = 0;
    Datagram d;
    // The result is not used, as the count is checked below. Receiving with a zero wait empties
    // the socket without blocking, because the timer only fires while messages are pumped. The
    // click gives the first call, the ticks within about one and two seconds the second and third,
    // which leaves half a second to spare.
    gui.waitUntil(
        [&] {
            while (reader->socket().receive(reader->callType(), &d, 0)) ++calls;
            return calls >= 3;
        },
        2500);
    EXPECT_GE(calls, 3) << "the call and at least two repeats within 2.5 s";
    gui.click(IDC_CALL);
}

// Ending a call with its own button sends mode 255; closing the link during the call does not, so
// the first call is the only one the reader gets.
TEST_F(Page, StopDuringACallSendsNoStopCode) {
    logIn();
    gui.setText(IDC_CALL_TAG, "5");
    gui.setText(IDC_CALL_SUBSTATION, "1");
    gui.click(IDC_CALL);
    gui.click(IDC_START);
    const auto calls = reader->socket().collect(reader->callType(), 500);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(callOf(calls[0]).lightMode, 1);  // template checks: green and buzzer
    EXPECT_EQ(gui.text(IDC_CALL), "启动");
}

TEST_F(Page, CallAndShortMessageReachTheReaderByteForByte) {
    logIn();
    gui.setText(IDC_CALL_TAG, "513");
    gui.setText(IDC_CALL_SUBSTATION, "3");
    gui.setChecked(IDC_GREEN, false);
    gui.setChecked(IDC_RED, true);
    gui.setChecked(IDC_BUZZER, false);
    gui.click(IDC_CALL);
    Datagram d;
    ASSERT_TRUE(reader->socket().receive(reader->callType(), &d, 3000));
    // Substation 3 in one byte, then the tag number high byte first: 02 01 is 2 * 256 + 1 = 513.
    // Then the alert length 5 and light mode 2, which is red alone.
    EXPECT_EQ(d.payload(), (Bytes{0x03, 0x00, 0x00, 0x02, 0x01, 0x05, 0x02}));
    EXPECT_EQ(d.version(), NET_VERSION_4);
    // Ends the call, so its repeats do not run on beside the short message.
    gui.click(IDC_CALL);

    gui.setText(IDC_SMS_TAG, "513");
    gui.setText(IDC_SMS_SUBSTATION, "3");
    gui.setText(IDC_SMS_NUMBER, "1000");
    gui.setText(IDC_SMS_TEXT, "ab你好");
    // Taken before the click. Only year and month are compared below, since finer parts could
    // change before the message is built.
    SYSTEMTIME before;
    GetLocalTime(&before);
    gui.click(IDC_SMS_SEND);
    ASSERT_TRUE(reader->socket().receive(reader->smsType(), &d, 3000));
    const Bytes p = d.payload();
    // 14 bytes come before the text, and the text is 6 bytes long: two letters and two characters
    // of two bytes each.
    ASSERT_EQ(p.size(), 14u + 6u);
    // The message number follows the tag number, also high byte first: 03 E8 is 3 * 256 + 232 =
    // 1000.
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 7), (Bytes{0x03, 0x00, 0x00, 0x02, 0x01, 0x03, 0xE8}));
    // The year is one byte counted from 2020, so 2025 would be 5.
    EXPECT_EQ(p[7], before.wYear - 2020);
    EXPECT_EQ(p[8], before.wMonth);
    EXPECT_EQ(p[13], 6);
    EXPECT_EQ(Bytes(p.begin() + 14, p.end()), (Bytes{'a', 'b', 0xC4, 0xE3, 0xBA, 0xC3}));
    // Sending changes nothing on the page.
    EXPECT_EQ(gui.text(IDC_SMS_TEXT), "ab你好");
    EXPECT_TRUE(gui.enabled(IDC_SMS_SEND));
}

TEST_F(Page, EditBoxesHoldWhatIsSentAndNeverHalfACharacter) {
    logIn();
    HWND sms = GetDlgItem(gui.page(), IDC_SMS_TEXT);
    for (int i = 0; i < 150; ++i) SendMessageA(sms, WM_CHAR, 'x', 1);
    EXPECT_EQ(gui.text(IDC_SMS_TEXT), std::string(109, 'x')) << "typing stops at 109 bytes";

    // A two-byte character that would end past byte 109 stays out whole.
    gui.setText(IDC_SMS_TEXT, std::string(108, 'y'));
    // Puts the caret at the end, so the replacement adds text instead of overwriting it. The first
    // character would end at byte 110, one past the limit; a plain cut at 109 would leave half of
    // it.
    SendMessageA(sms, EM_SETSEL, 108, 108);
    SendMessageA(sms, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("你好"));
    gui.pump(50);
    const std::string shown = gui.text(IDC_SMS_TEXT);
    EXPECT_EQ(shown, std::string(108, 'y'));

    gui.setText(IDC_SMS_TAG, "513");
    gui.setText(IDC_SMS_SUBSTATION, "3");
    gui.setText(IDC_SMS_NUMBER, "1");
    gui.click(IDC_SMS_SEND);
    Datagram d;
    ASSERT_TRUE(reader->socket().receive(reader->smsType(), &d, 3000));
    const Bytes p = d.payload();
    ASSERT_GE(p.size(), 14u);
    EXPECT_EQ(std::string(p.begin() + 14, p.end()), shown) << "the reader gets what is shown";

    // Only the listening page has these inputs. 30 letters fit, while the character after them
    // would end at byte 32 and is left out whole.
    if (GetDlgItem(gui.page(), IDC_DEVICE_NAME)) {
        gui.click(IDC_START);  // stopped: the listening inputs are open
        for (int id : {IDC_DEVICE_NAME, IDC_DEVICE_PASSWORD}) {
            gui.setText(id, std::string(30, 'n') + "你");
            EXPECT_EQ(gui.text(id), std::string(30, 'n')) << id;
        }
    }
}

TEST_F(Page, TagsShownInAllSevenColumnsWithStatus) {
    logIn();
    // Sent in another order than they are shown: rows go by tag number, and the two reports of 513
    // stay in order of arrival, substation 3 before 1. The same tag at two substations makes two
    // rows. In these status bytes the top three bits match the number of extra bytes (0x61 >> 5 =
    // 3, 0xE0 >> 5 = 7), and the low bit goes with 欠压.
    reader->sendTag(4294967295u, 33, 0x00, {}, -30);
    reader->sendTag(513, 3, 0x61, {0x0A, 0xFF, 0x10}, -55);
    reader->sendTag(513, 1, 0xE0, {1, 2, 3, 4, 5, 6, 7}, -8);
    ASSERT_TRUE(gui.waitUntil([] { return tagRegistryCounters().count == 3; }, 3000));
    gui.tick();
    const char* rows[3][7] = {
        {"1", "3", "513", "欠压", "0a ff 10", "-55 / 1000", "1"},
        {"2", "1", "513", "正常", "01 02 03 04 05 06 07", "-8 / 0", "1"},
        {"3", "33", "4294967295", "正常", "", "-30 / 100", "1"},
    };
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 7; ++k) {
            EXPECT_EQ(gui.cell(r, k), rows[r][k]) << r << "," << k;
            EXPECT_FALSE(gui.cellAlarm(r, k));
        }
    }
    EXPECT_EQ(gui.cell(3, 0), "");
    EXPECT_EQ(gui.text(IDC_DEVICE_STATE), "已连接");
    EXPECT_EQ(gui.text(IDC_TAG_TOTAL), "3");
    EXPECT_EQ(gui.text(IDC_OFFLINE_COUNT), "0");
    // A further report of a known tag and substation updates its row. The tag count stays at 3, so
    // the wait has to look at the record's own count.
    reader->sendTag(513, 3, 0x61, {0x0A, 0xFF, 0x10}, -40);
    ASSERT_TRUE(gui.waitUntil(
        [] {
            TagRecord r;
            return tagRegistryRecord(0, &r) && r.activeCount == 2;
        },
        3000));
    gui.tick();
    EXPECT_EQ(gui.cell(0, 6), "2");
}

TEST_F(Page, PagingOverThirteenTags) {
    logIn();
    // Sent from the highest number down, so the ascending rows below prove the sorting. The loop
    // ends at 0; with an unsigned counter, a test for >= 0 would never end.
    for (uint32_t id = 14; id >= 1; --id) reader->sendTag(id, 0, 0, {}, -30);
    ASSERT_TRUE(gui.waitUntil([] { return tagRegistryCounters().count == 14; }, 3000));
    gui.tick();
    for (int r = 0; r < 12; ++r) {
        EXPECT_EQ(gui.cell(r, 0), std::to_string(r + 1));
        EXPECT_EQ(gui.cell(r, 2), std::to_string(r + 1));
    }
    EXPECT_EQ(gui.text(IDC_TAG_TOTAL), "14");
    // Twelve rows fit on a page, so 14 tags need two: 1 to 12, then 13 and 14 with ten empty rows
    // below.
    EXPECT_EQ(gui.text(IDC_PAGE_INDICATOR), "第 1/2 页");
    gui.click(IDC_NEXT_PAGE);
    EXPECT_EQ(gui.text(IDC_PAGE_INDICATOR), "第 2/2 页");
    EXPECT_EQ(gui.cell(0, 0), "13");
    EXPECT_EQ(gui.cell(1, 0), "14");
    EXPECT_EQ(gui.cell(1, 2), "14");
    for (int r = 2; r < 12; ++r) EXPECT_EQ(gui.cell(r, 0), "") << r;
    gui.click(IDC_NEXT_PAGE);  // no third page
    EXPECT_EQ(gui.cell(0, 0), "13");
    gui.tick();  // ageing keeps the page
    EXPECT_EQ(gui.cell(0, 0), "13");
    gui.click(IDC_PREV_PAGE);
    EXPECT_EQ(gui.text(IDC_PAGE_INDICATOR), "第 1/2 页");
    EXPECT_EQ(gui.cell(0, 0), "1");
    EXPECT_EQ(gui.cell(11, 0), "12");
    gui.click(IDC_PREV_PAGE);
    EXPECT_EQ(gui.cell(0, 0), "1");
    // After Stop the page buttons still page through the frozen table.
    gui.click(IDC_START);
    gui.click(IDC_NEXT_PAGE);
    EXPECT_EQ(gui.cell(0, 0), "13");
}

// What the tools add to the page sits between the page buttons and below
// the status box, clear of every control of the page's own.
TEST_F(PageShell, AddedLinesBesideThePagesOwnControls) {
    const int dy = dialing(gui) ? -3 : 0;
    expectAt(gui, {IDC_LINK_STATUS, 17, 244 + dy, 123, 10});
    expectAt(gui, {IDC_PAGE_INDICATOR, 302, 234, 42, 10});
    // An empty table still counts as one page.
    EXPECT_EQ(gui.text(IDC_PAGE_INDICATOR), "第 1/1 页");
    EXPECT_EQ(gui.text(IDC_LINK_STATUS), "");
}

// Maximised, the window's client area beyond the page is the page's face,
// not the white of the window class.
TEST_F(PageShell, MaximisedWindowPaintsAllOfItsClientArea) {
    ShowWindow(gui.main(), SW_MAXIMIZE);
    gui.pump(200);
    RECT client, page;
    GetClientRect(gui.main(), &client);
    GetWindowRect(gui.page(), &page);
    MapWindowPoints(nullptr, gui.main(), reinterpret_cast<POINT*>(&page), 2);
    // The margin makes sure that the spots tested below, 2 pixels beyond the page, lie inside the
    // client area.
    ASSERT_GT(client.right, page.right + 4) << "not maximised";
    ASSERT_GT(client.bottom, page.bottom + 4) << "not maximised";
    // Paints the window and its children before the call returns; otherwise GetPixel could read
    // what was there before.
    RedrawWindow(gui.main(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC dc = GetDC(gui.main());
    // The far corner, a spot right of the page and one below it, so that both strips beside the
    // page are covered.
    const POINT spots[] = {
        {client.right - 2, client.bottom - 2}, {page.right + 2, 2}, {2, page.bottom + 2}};
    for (const POINT& p : spots)
        EXPECT_EQ(GetPixel(dc, p.x, p.y), RGB(240, 240, 240)) << p.x << "," << p.y;
    ReleaseDC(gui.main(), dc);
    ShowWindow(gui.main(), SW_RESTORE);
}

TEST_F(Page, ExpiredRowIsRedWithColumnFiveEmpty) {
    logIn();
    reader->sendTag(100, 2, 0, {}, -30);
    reader->sendTag(200, 2, 0, {}, -40);
    ASSERT_TRUE(gui.waitUntil([] { return tagRegistryCounters().count == 2; }, 3000));
    // Tags 100 and 200 start together. After 20 ticks tag 200 reports again, so at the 30th tick
    // tag 100 has been silent for 30 ticks and tag 200 for only 10.
    gui.tick(20);
    reader->sendTag(200, 2, 0, {}, -40);  // keeps tag 200 alive
    // The new report has to be in the registry before the ageing goes on, or tag 200 could expire
    // along with tag 100.
    ASSERT_TRUE(gui.waitUntil(
        [] {
            TagRecord r;
            return tagRegistryRecord(1, &r) && r.activeCount == 2;
        },
        3000));
    gui.tick(9);
    EXPECT_FALSE(gui.cellAlarm(0, 0));
    gui.tick();  // the 30th tick after the last report of tag 100
    for (int k = 0; k < 7; ++k) EXPECT_TRUE(gui.cellAlarm(0, k)) << k;
    EXPECT_EQ(gui.cell(0, 5), "");
    EXPECT_EQ(gui.cell(0, 6), "1");
    // The distances in these tests fit a factor of ten for each 25 dB, from 100 at -30 to 1000 at
    // -55: at -40 that is 100 * 10^(10 / 25) = 251. The very near -8 is shown as 0 instead.
    EXPECT_EQ(gui.cell(1, 5), "-40 / 251");
    gui.tick();
    // The counts follow one tick after the colour: at the 30th tick the row turns red and still
    // shows 1, at the 31st it shows 0 and the tag counts as offline.
    EXPECT_EQ(gui.cell(0, 6), "0");
    EXPECT_EQ(gui.text(IDC_OFFLINE_COUNT), "1");
    for (int k = 0; k < 7; ++k) EXPECT_FALSE(gui.cellAlarm(1, k)) << k;
    EXPECT_EQ(gui.cellColour(0, 3), RGB(255, 0, 0));
    EXPECT_EQ(gui.cellColour(1, 3), RGB(255, 255, 255));
    EXPECT_EQ(gui.cellColour(-1, 3), RGB(200, 200, 200));
    gui.screenshot(gui.main(), "page-tags-expired-row");
}

TEST_F(Page, DetailsDialogListsReportedSubstations) {
    logIn();
    // The index is the substation number and the value its state. The ten left at 2 do not appear
    // in the list, so three rows remain: 0, 5 and 12.
    Bytes states(13, 2);
    states[0] = 3;
    states[5] = 0;
    states[12] = 7;
    reader->sendStates(states);
    struct Row {
        std::string number, substation, state;
    };
    std::vector<Row> before, after;
    std::string caption;
    RECT dialogRect = {}, mainRect = {};
    gui.onDialog = [&](HWND dlg) {
        caption = windowText(dlg);
        GetWindowRect(dlg, &dialogRect);
        GetWindowRect(gui.main(), &mainRect);
        HWND list = FindWindowExA(dlg, nullptr, "SysListView32", nullptr);
        // Reads the list row by row, three columns each; the buffer is cleared for each cell, so a
        // failed read gives an empty text.
        auto read = [&](std::vector<Row>& rows) {
            const int n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                Row row;
                for (int k = 0; k < 3; ++k) {
                    char buf[64] = {};
                    LVITEMA it = {};
                    it.iSubItem = k;
                    it.pszText = buf;
                    it.cchTextMax = sizeof buf;
                    SendMessageA(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&it));
                    (k == 0 ? row.number : k == 1 ? row.substation : row.state) = buf;
                }
                rows.push_back(row);
            }
        };
        read(before);  // empty until the first refresh
        // Sends the dialog its refresh tick directly instead of waiting for the timer.
        SendMessageA(dlg, WM_TIMER, IDT_DETAILS_REFRESH, 0);
        read(after);
        gui.screenshot(dlg, "details");
        // Posted, so the dialog closes only after this function has finished reading it.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    };
    // Returns after the dialog has closed, so the values gathered above are complete from here on.
    gui.click(IDC_DETAILS);
    EXPECT_EQ(caption, "分站详情");
    EXPECT_TRUE(before.empty());
    ASSERT_EQ(after.size(), 3u);
    const Row expected[] = {
        {"1", "0", "正常，但读卡器拥堵"}, {"2", "5", "正常"}, {"3", "12", "其他故障"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(after[i].number, expected[i].number);
        EXPECT_EQ(after[i].substation, expected[i].substation);
        EXPECT_EQ(after[i].state, expected[i].state);
    }
    const int w = dialogRect.right - dialogRect.left, h = dialogRect.bottom - dialogRect.top;
    // Centred to the pixel, with half of the spare width on the left: a dialog 400 wide over the
    // 958 wide window starts 279 from its left edge.
    EXPECT_EQ(dialogRect.left, mainRect.left + (mainRect.right - mainRect.left - w) / 2);
    EXPECT_EQ(dialogRect.top, mainRect.top + (mainRect.bottom - mainRect.top - h) / 2);
}

}  // namespace
