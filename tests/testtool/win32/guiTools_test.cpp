// What both tools add beyond the page: find a tag, export the tag list, the
// event log (system menu), and a tag's trend window (double-click on a row).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "eventLog.h"
#include "guiFixture.h"
#include "netLink.h"
#include "saveDialog_win32.h"
#include "tagCells.h"
#include "tagClock.h"
#include "tagRegistry.h"
#include "tagTable_win32.h"
#include "trendWindow_win32.h"

namespace {

// The last number is the offset from UTC in minutes: 480 / 60 = 8, which the export and the log
// print as +08:00. With the clock standing still, names and times can be compared literally.
TagTime fixedTime() { return TagTime{2026, 12, 16, 21, 45, 0, 480}; }

// What the save dialog seam answers, and what it was offered.
std::string chosenPath;
std::string offeredName;
// Returns true as a user pressing Save would. The path comes from the test, not from the offered
// name, so the two can be checked apart.
bool answerSaveDialog(const std::string& defaultName, std::string* path) {
    offeredName = defaultName;
    *path = chosenPath;
    return true;
}

// The path Windows gives ends in a backslash, so a file name can be appended directly.
std::string tempFolder() {
    char dir[MAX_PATH] = {};
    GetTempPathA(sizeof dir, dir);
    return dir;
}

// Gives an empty string when the file cannot be opened, so it can be polled while the tool is
// still writing. Binary mode keeps line ends and the byte order mark as they are.
std::string readFile(const std::string& ansiPath) {
    std::string out;
    if (FILE* f = std::fopen(ansiPath.c_str(), "rb")) {
        char b[4096];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) out.append(b, n);
        std::fclose(f);
    }
    return out;
}

class Tools : public GuiTest {
  protected:
    void SetUp() override {
        tagClockSetSource(fixedTime);
        saveDialogSetAnswer(answerSaveDialog);
        offeredName.clear();
    }
    void TearDown() override {
        saveDialogSetAnswer(nullptr);
        tagClockSetSource(nullptr);
        GuiTest::TearDown();
    }
    void reportAndShow(uint32_t tagId, uint8_t substation, int8_t rssi, int count) {
        reader->sendTag(tagId, substation, 0, {}, rssi);
        ASSERT_TRUE(gui.waitUntil([&] { return tagRegistryCounters().count == count; }, 3000));
    }
    // Opens the find dialog with trigger, types tag and substation and presses
    // Find; a refused entry is cancelled. The message boxes seen, as text.
    std::vector<std::string> find(const char* tag, const char* substation,
                                  const std::function<void()>& trigger = {}) {
        std::vector<std::string> boxes;
        HWND findDialog = nullptr;
        gui.onDialog = [&](HWND dlg) {
            if (!GetDlgItem(dlg, IDC_FIND_TAG)) {
                boxes.push_back(windowText(GetDlgItem(dlg, 0xFFFF)));
                PostMessageA(dlg, WM_COMMAND, IDOK, 0);
                // Refused: the find dialog stays open behind its box.
                if (IsWindow(findDialog)) PostMessageA(findDialog, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            findDialog = dlg;
            findCaption = windowText(dlg);
            GetWindowRect(dlg, &findRect);
            SetDlgItemTextA(dlg, IDC_FIND_TAG, tag);
            SetDlgItemTextA(dlg, IDC_FIND_SUBSTATION, substation);
            if (!shotTaken) gui.screenshot(dlg, "find-dialog");
            shotTaken = true;
            PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        };
        if (trigger) {
            trigger();
        } else {
            SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_FIND_TAG, 0);
        }
        gui.onDialog = nullptr;
        return boxes;
    }
    bool rowMarked(int row) {
        for (int k = 0; k < TAG_COLUMNS; ++k) {
            if (!tagTableCellMarked(TAG_COLUMNS * (row + 1) + k)) return false;
        }
        return true;
    }
    int markedRows() {
        int n = 0;
        for (int r = 0; r < TAG_PAGE_ROWS; ++r) n += rowMarked(r);
        return n;
    }
    std::string findCaption;
    RECT findRect = {};
    bool shotTaken = false;
};

// An id that is not in the menu gives an empty text, because the buffer starts zeroed.
std::string menuText(HWND main, UINT id) {
    char item[64] = {};
    GetMenuStringA(GetSystemMenu(main, FALSE), id, item, sizeof item, MF_BYCOMMAND);
    return item;
}

TEST_F(Tools, SystemMenuItems) {
    EXPECT_EQ(menuText(gui.main(), IDM_FIND_TAG), "查找标签...\tCtrl+F");
    EXPECT_EQ(menuText(gui.main(), IDM_EXPORT_TAGS), "导出标签列表...");
    EXPECT_EQ(menuText(gui.main(), IDM_EVENT_LOG), "记录事件到文件...");
}

TEST_F(Tools, FindTurnsToThePageAndMarksTheRowForAWhile) {
    logIn();
    for (uint32_t id = 1; id <= 14; ++id) reportAndShow(id, 0, -30, int(id));
    reportAndShow(14, 2, -30, 15);  // the same id on another substation: index 15
    gui.tick();
    ASSERT_EQ(gui.cell(0, 2), "1");

    EXPECT_TRUE(find("14", "2").empty());
    EXPECT_EQ(findCaption, "查找标签");
    expectCentredOver(findRect, gui.main());
    EXPECT_EQ(gui.cell(0, 0), "13");  // the second page
    EXPECT_EQ(gui.cell(2, 1), "2");
    EXPECT_EQ(markedRows(), 1);
    EXPECT_TRUE(rowMarked(2));
    EXPECT_EQ(gui.cellColour(2, 3), TAG_TABLE_MARK_COLOUR);
    EXPECT_EQ(gui.cellColour(1, 3), RGB(255, 255, 255));
    gui.screenshot(gui.main(), "page-find-marked");
    // The mark stays through the page's redraws until its timer ends it.
    gui.tick();
    EXPECT_TRUE(rowMarked(2));
    SendMessageA(gui.main(), WM_TIMER, IDT_FIND_MARK, 0);
    EXPECT_EQ(markedRows(), 0);
    EXPECT_EQ(gui.cellColour(2, 3), RGB(255, 255, 255));

    // Ctrl+F from an edit box of the page; any substation: the first record.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] |= 0x80;
    SetKeyboardState(keys);
    HWND edit = GetDlgItem(gui.page(), IDC_SMS_TEXT);
    EXPECT_TRUE(find("14", " ", [&] {
                    PostMessageA(edit, WM_KEYDOWN, 'F', 1);
                    gui.pump(300);
                }).empty());
    keys[VK_CONTROL] &= 0x7F;
    SetKeyboardState(keys);
    EXPECT_TRUE(rowMarked(1));
    EXPECT_EQ(markedRows(), 1);
    EXPECT_TRUE(find("3", "").empty());
    EXPECT_EQ(gui.cell(0, 0), "1");
    EXPECT_TRUE(rowMarked(2));
    EXPECT_EQ(markedRows(), 1);
}

TEST_F(Tools, FindOfAnAbsentTagOrABadEntryIsTold) {
    shotTaken = true;  // the dialog is shown by the test above
    logIn();
    // Thirteen records leave a single row on the second page, so cell (0, 0) reads 13 there and 1
    // if the page was turned.
    for (uint32_t id = 1; id <= 13; ++id) reportAndShow(id, 0, -30, int(id));
    gui.click(IDC_NEXT_PAGE);
    struct {
        const char* tag;
        const char* substation;
        const char* told;
    } cases[] = {
        {"99", "", "没有找到标签 99"},     {"5", "3", "没有找到标签 5（分站 3）"},
        {"12x", "", "标签ID应为十进制数"}, {"", "", "请输入要查找的标签ID"},
        {"5", "34", "分站号应为0到33"},
    };
    // Tag 5 exists on substation 0 but not on 3, so the substation has to matter; 34 is the first
    // number past the allowed range.
    for (const auto& c : cases) {
        const std::vector<std::string> boxes = find(c.tag, c.substation);
        // An ASSERT, because boxes[0] is read next.
        ASSERT_EQ(boxes.size(), 1u) << c.told;
        EXPECT_EQ(boxes[0], c.told);
        EXPECT_EQ(gui.cell(0, 0), "13") << "the page stays";
        EXPECT_EQ(markedRows(), 0);
    }
}

TEST_F(Tools, ExportWritesEveryRecordUnderTheOfferedName) {
    logIn();
    reportAndShow(7, 2, -30, 1);
    // Reported second but expected first in the export: records are ordered by substation before
    // the order of arrival.
    reportAndShow(5, 1, -40, 2);
    chosenPath = tempFolder() + "标签列表-20261216-214500.csv";
    // Removes what an interrupted run may have left, so the file found later is the one just
    // exported.
    DeleteFileA(chosenPath.c_str());
    SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_EXPORT_TAGS, 0);
    EXPECT_EQ(offeredName, "标签列表-20261216-214500.csv");
    // The name is the one chosen, in Unicode, not its code page 936 bytes.
    const std::wstring wide = L"标签列表-20261216-214500.csv";
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    // Looks the file up by its Unicode name, which fails if the bytes of the ANSI path were taken
    // for another encoding.
    EXPECT_NE(GetFileAttributesW((folder + wide).c_str()), INVALID_FILE_ATTRIBUTES);
    const char* t = "2026-12-16T21:45:00+08:00";
    // The file is UTF-8 with a byte order mark whatever the encoding of the path, hence the u8
    // pieces. First and last seen are equal because the clock stands still.
    EXPECT_EQ(readFile(chosenPath),
              std::string("\xEF\xBB\xBF") +
                  u8"序号,分站号,卡号,状态,附加数据,最强信号(dB),距离(cm),活跃次数,首次发现,"
                  u8"最后发现,已掉线\r\n" +
                  "1,1,5," + u8"正常" + ",,-40,251,1," + t + "," + t + "," + u8"否" + "\r\n" +
                  "2,2,7," + u8"正常" + ",,-30,100,1," + t + "," + t + "," + u8"否" + "\r\n");
    DeleteFileA(chosenPath.c_str());
}

TEST_F(Tools, ExportToAFolderIsToldAndLeavesNoFile) {
    logIn();
    reportAndShow(7, 2, -30, 1);
    const std::string folder =
        tempFolder() + "export-taken-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    chosenPath = folder;
    SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_EXPORT_TAGS, 0);
    const auto boxes = gui.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Refused by name before anything is made beside it.
    EXPECT_EQ(boxes[0].text,
              "导出失败：" + folder + "\ncannot write " + folder + ": it is a folder");
    EXPECT_EQ(boxes[0].caption, "提示");
    const DWORD kept = GetFileAttributesA(folder.c_str());
    EXPECT_TRUE(kept != INVALID_FILE_ATTRIBUTES && (kept & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA((folder + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveDirectoryA(folder.c_str());
}

bool logChecked(HWND main) {
    return GetMenuState(GetSystemMenu(main, FALSE), IDM_EVENT_LOG, MF_BYCOMMAND) & MF_CHECKED;
}

// The "event" names of the lines, in order, and whether every line has the time.
std::string eventNames(const std::string& lines, bool* allTimed) {
    std::string names;
    *allTimed = true;
    size_t at = 0;
    while (at < lines.size()) {
        const size_t end = lines.find('\n', at);
        // For a last line without a line end, end is npos and the length is far too large; substr
        // then simply takes the rest.
        const std::string line = lines.substr(at, end - at);
        at = end == std::string::npos ? lines.size() : end + 1;
        const size_t e = line.find("\"event\":\"");
        if (e == std::string::npos) continue;
        // 9 is the length of the searched text with its quotes, so the name begins at e + 9 and
        // runs to the next quote.
        const std::string name = line.substr(e + 9, line.find('"', e + 9) - e - 9);
        // As the reader of the role reports them, once running; never before.
        if (name == "substations" && !names.empty()) continue;
        // A "substations" line reaches this point only when it comes before all other events, and
        // then it makes the comparison fail. Lines skipped above are not checked for their time.
        names += name + ";";
        *allTimed &= line.find("\"time\":\"2026-12-16T21:45:00+08:00\"") != std::string::npos;
    }
    return names;
}

TEST_F(Tools, EventLogWritesTheLinesWhileOn) {
    chosenPath = tempFolder() + "events-" + std::to_string(GetCurrentProcessId()) + ".log";
    DeleteFileA(chosenPath.c_str());
    SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_EVENT_LOG, 0);
    EXPECT_EQ(offeredName, "事件记录-20261216-214500.log");
    EXPECT_TRUE(logChecked(gui.main()));
    // Each message stands for one run of the log's timer, so the test sets the pace at which
    // changes are noticed.
    auto look = [&](int n) {
        for (int i = 0; i < n; ++i) SendMessageA(gui.main(), WM_TIMER, IDT_EVENT_LOG, 0);
    };
    logIn();
    reportAndShow(7, 2, -30, 1);
    // Looking after every step matters: a tag that was seen and had expired between two looks
    // could not show both changes.
    look(4);
    gui.tick(30);  // tag 7 expires
    look(4);
    // The count is 2 because the expired tag 7 keeps its record.
    reportAndShow(8, 2, -30, 2);
    reader->sendTag(7, 2, 0, {}, -30);
    // The return of tag 7 adds no record, so the count cannot tell; the distance leaving its
    // expired value does.
    ASSERT_TRUE(gui.waitUntil(
        [] {
            TagRow r;
            return tagRegistryFind(7, 2, &r) && r.distanceCm != TAG_DISTANCE_EXPIRED;
        },
        3000));
    look(4);
    // The reader accepts a call and refuses a short message.
    reader->sendAnswer(uint8_t(reader->callType() + 1));
    reader->sendAnswer(uint8_t(reader->smsType() + 2));
    ASSERT_TRUE(gui.waitUntil(
        [] { return readFile(chosenPath).find("smsAnswer") != std::string::npos; }, 3000));
    gui.click(IDC_START);
    look(1);
    // The same menu item switches the log off; the event recorded afterwards must not reach the
    // file.
    SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_EVENT_LOG, 0);
    EXPECT_FALSE(logChecked(gui.main()));
    eventLogRecord({{"event", "afterOff"}});
    bool allTimed = false;
    // tagBack is expected before the second tagSeen although tag 8 was sent first, so the list
    // does not simply follow the order of arrival.
    EXPECT_EQ(eventNames(readFile(chosenPath), &allTimed),
              "login;tagSeen;tagExpired;tagBack;tagSeen;callAnswer;smsAnswer;logout;");
    EXPECT_TRUE(allTimed);
    const std::string lines = readFile(chosenPath);
    EXPECT_NE(lines.find("\"accepted\":true,\"event\":\"callAnswer\""), std::string::npos) << lines;
    EXPECT_NE(lines.find("\"accepted\":false,\"event\":\"smsAnswer\""), std::string::npos) << lines;
    DeleteFileA(chosenPath.c_str());
}

// The program ends while the reader is logged in: the log's last line closes
// the login rather than leaving it open.
TEST_F(Tools, EventLogClosesTheLoginWhenTheProgramEnds) {
    chosenPath = tempFolder() + "events-end-" + std::to_string(GetCurrentProcessId()) + ".log";
    DeleteFileA(chosenPath.c_str());
    SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_EVENT_LOG, 0);
    logIn();
    SendMessageA(gui.main(), WM_TIMER, IDT_EVENT_LOG, 0);
    DestroyWindow(gui.main());
    netClose();  // the page went with the window; the link is the test's to end
    EXPECT_FALSE(eventLogShared().on());
    bool allTimed = false;
    const std::string lines = readFile(chosenPath);
    EXPECT_EQ(eventNames(lines, &allTimed), "login;logout;") << lines;
    EXPECT_TRUE(allTimed);
    EXPECT_NE(lines.find("\"event\":\"logout\",\"reason\":\"programEnd\""), std::string::npos)
        << lines;
    DeleteFileA(chosenPath.c_str());
}

TEST_F(Tools, EventLogThatCannotBeOpenedIsToldOnceAndStaysOff) {
    chosenPath = tempFolder();  // a folder: no file to append to
    SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_EVENT_LOG, 0);
    const auto boxes = gui.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "无法打开事件记录文件：" + chosenPath);
    EXPECT_FALSE(logChecked(gui.main()));
    EXPECT_FALSE(eventLogShared().on());
    // A further timer run must not try the file again and repeat the box.
    SendMessageA(gui.main(), WM_TIMER, IDT_EVENT_LOG, 0);
    EXPECT_TRUE(gui.takeBoxes().empty());
}

// Pixels of the window's client area in colour.
int pixelsOf(HWND w, COLORREF colour) {
    // Paints at once, so that the copy below does not show an older picture.
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT rc;
    GetClientRect(w, &rc);
    HDC dc = GetDC(w);
    HDC mem = CreateCompatibleDC(dc);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = rc.right;
    bi.bmiHeader.biHeight = -rc.bottom;
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, so the pixels can be read as one run of right * bottom
    // values. The negative height above puts the top row first.
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, rc.right, rc.bottom, dc, 0, 0, SRCCOPY);
    // GDI may hold drawing calls back; the bits may be read directly only after the flush.
    GdiFlush();
    int n = 0;
    // A COLORREF has red in its lowest byte, a bitmap pixel has blue there, so red and blue are
    // swapped: RGB(0, 90, 200) becomes 0x005AC8.
    const DWORD want = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    const DWORD* p = static_cast<const DWORD*>(bits);
    // The top byte of a pixel carries no colour and is masked off.
    for (LONG i = 0; i < rc.right * rc.bottom; ++i) n += (p[i] & 0xFFFFFF) == want;
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(w, dc);
    return n;
}

TEST_F(Tools, TrendWindowPerTagFollowsItsSignalOfflineAndBack) {
    logIn();
    reportAndShow(501, 1, -30, 1);
    reportAndShow(502, 1, -60, 2);
    gui.tick();
    // A real double-click on a cell of the first row.
    HWND cell = GetDlgItem(gui.page(), cellId(TAG_COLUMNS + 3));
    SendMessageA(cell, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    ASSERT_EQ(trendWindowCount(), 1);
    HWND first = trendWindowOf(1, 501);
    ASSERT_NE(first, nullptr);
    KillTimer(first, IDT_TREND_SAMPLE);  // samples counted here come from the test alone
    EXPECT_EQ(windowText(first), "信号趋势 - 标签 501（分站 1）");
    EXPECT_EQ(trendWindowSamples(first), 1);
    EXPECT_EQ(trendWindowFigures(first),
              "当前：-30 dB / 100 cm\n最强：-30 dB\n最弱：-30 dB\n最后收到：2026-12-16 21:45:00");

    // A walk: one report, one sample, each second.
    const int8_t walk[] = {-35, -45, -55, -62, -70, -64, -52, -41, -33, -38, -47, -58};
    int count = 1;
    for (int8_t rssi : walk) {
        reader->sendTag(501, 1, 0, {}, rssi);
        ++count;
        ASSERT_TRUE(gui.waitUntil(
            [&] {
                TagRow r;
                return tagRegistryFind(501, 1, &r) && r.activeCount == count;
            },
            3000));
        SendMessageA(first, WM_TIMER, IDT_TREND_SAMPLE, 0);
    }
    EXPECT_EQ(trendWindowSamples(first), 13);
    // The table's strength is the strongest of the last three reports.
    EXPECT_EQ(trendWindowFigures(first).substr(0, 40).find("当前：-38 dB"), 0u)
        << trendWindowFigures(first);
    EXPECT_NE(trendWindowFigures(first).find("最弱：-62 dB"), std::string::npos);
    EXPECT_GT(pixelsOf(first, RGB(0, 90, 200)), 100);  // the RSSI line
    EXPECT_GT(pixelsOf(first, RGB(0, 150, 60)), 100);  // the distance line
    gui.screenshot(first, "trend-window");

    // Another row: a second window; the first row again: still two.
    SendMessageA(gui.page(), WM_COMMAND, MAKEWPARAM(cellId(2 * TAG_COLUMNS), STN_DBLCLK),
                 reinterpret_cast<LPARAM>(GetDlgItem(gui.page(), cellId(2 * TAG_COLUMNS))));
    EXPECT_EQ(trendWindowCount(), 2);
    HWND second = trendWindowOf(1, 502);
    ASSERT_NE(second, nullptr);
    KillTimer(second, IDT_TREND_SAMPLE);
    EXPECT_NE(trendWindowFigures(second).find("当前：-60 dB"), std::string::npos);
    SendMessageA(cell, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_EQ(trendWindowCount(), 2);

    // Both expire; the windows say so and keep the last figures.
    gui.tick(30);
    for (HWND w : {first, second}) SendMessageA(w, WM_TIMER, IDT_TREND_SAMPLE, 0);
    EXPECT_EQ(trendWindowFigures(first).rfind("已离线\n当前：-38 dB", 0), 0u)
        << trendWindowFigures(first);
    EXPECT_EQ(trendWindowFigures(second).rfind("已离线\n", 0), 0u);

    // Tag 501 comes back: its window resumes, the other stays offline.
    reader->sendTag(501, 1, 0, {}, -44);
    ASSERT_TRUE(gui.waitUntil(
        [] {
            TagRow r;
            return tagRegistryFind(501, 1, &r) && r.distanceCm != TAG_DISTANCE_EXPIRED;
        },
        3000));
    for (HWND w : {first, second}) SendMessageA(w, WM_TIMER, IDT_TREND_SAMPLE, 0);
    EXPECT_EQ(trendWindowFigures(first).rfind("当前：-44 dB", 0), 0u) << trendWindowFigures(first);
    EXPECT_EQ(trendWindowFigures(second).rfind("已离线\n", 0), 0u);
    EXPECT_EQ(trendWindowSamples(first), 15);

    // Esc, through the program's loop, closes it.
    PostMessageA(first, WM_KEYDOWN, VK_ESCAPE, 0);
    gui.pump(100);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(trendWindowCount(), 1);
    EXPECT_EQ(trendWindowOf(1, 501), nullptr);
}

}  // namespace
