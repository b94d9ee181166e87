#include "diagWindow_win32.h"

#include <commctrl.h>

#include <chrono>
#include <string>
#include <vector>

#include "diagCapture.h"
#include "guiBasics_win32.h"
#include "saveDialog_win32.h"
#include "textCode.h"

namespace {

constexpr UINT kGbk = 936;
// With a look every 250 ms this is 4, which makes one counter update a second.
constexpr int kLooksPerCounterUpdate = int(1000 / DIAG_REFRESH_MS);

struct Column {
    const char* title;
    int width;  // pixels at 96 DPI
};
const Column kColumns[DIAG_COLUMNS] = {
    {"时间", 90}, {"方向", 40}, {"地址", 140}, {"类型", 150}, {"长度", 48}, {"结果", 220},
};

// A control kept at its distance from the window's right and bottom edges:
// the list grows with the window, the rows below it move.
struct Anchor {
    int id;
    bool growsWide, growsTall, movesDown;
};
const Anchor kAnchors[] = {
    {IDC_DIAG_COUNTERS, true, false, false}, {IDC_DIAG_ADVICE, true, false, false},
    {IDC_DIAG_LIST, true, true, false},      {IDC_DIAG_HEX, true, false, true},
    {IDC_DIAG_PAUSE, false, false, true},    {IDC_DIAG_CLEAR, false, false, true},
    {IDC_DIAG_COPY, false, false, true},     {IDC_DIAG_TAGS, false, false, true},
    {IDC_DIAG_SAVE, false, false, true},
};
constexpr int kAnchorCount = int(sizeof kAnchors / sizeof kAnchors[0]);

struct Window {
    HWND hwnd = nullptr;
    const DiagSource* source = nullptr;
    uint64_t shownVersion = ~uint64_t(0);
    uint64_t shownListVersion = ~uint64_t(0);
    int quietLooks = 0;  // looks that found only the counters moved
    int rows = 0;
    // The rows as the list shows them, and the events selected, by number:
    // the rows under a selection move as the ring does.
    DiagSpan span;
    std::vector<uint64_t> selected;
    bool placing = false;           // the selection is being moved, not chosen
    RECT first[kAnchorCount] = {};  // the controls as the template placed them
    SIZE client = {};
    // The row whose texts were asked last: the list asks column by column.
    int cachedRow = -1;
    uint64_t cachedVersion = 0;
    std::vector<std::string> cached;
};
Window w;

HWND item(int id) { return GetDlgItem(w.hwnd, id); }

std::wstring wide(const std::string& gbk) {
    if (gbk.empty()) return std::wstring();
    // The first call only measures. As the length is passed explicitly, n does not include a
    // terminator.
    const int n = MultiByteToWideChar(kGbk, 0, gbk.data(), int(gbk.size()), nullptr, 0);
    std::wstring s(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(kGbk, 0, gbk.data(), int(gbk.size()), &s[0], n);
    return s;
}

// Rows the operator selected, in the list's order.
std::vector<int> selectedRows() {
    std::vector<int> rows;
    HWND list = item(IDC_DIAG_LIST);
    for (int i = ListView_GetNextItem(list, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(list, i, LVNI_SELECTED))
        rows.push_back(i);
    return rows;
}

void showHex() {
    DiagEvent e;
    const std::string hex = !w.selected.empty() && w.source->log->eventOf(w.selected.front(), &e)
                                ? diagHexText(e.bytes)
                                : "";
    char shown[8192];
    GetWindowTextA(item(IDC_DIAG_HEX), shown, sizeof shown);
    if (hex != shown) SetWindowTextA(item(IDC_DIAG_HEX), hex.c_str());
}

// The operator chose rows: the events they show now are the selection.
void selectionChosen() {
    if (w.placing) return;
    w.selected = diagSeqsOf(selectedRows(), w.span);
    showHex();
}

// The list moved on: the selection goes to its events' rows, and events that
// left the ring leave it.
void placeSelection() {
    const std::vector<int> rows = diagRowsOf(w.selected, w.span);
    if (rows.size() < w.selected.size()) w.selected = diagSeqsOf(rows, w.span);
    if (rows == selectedRows()) return;
    HWND list = item(IDC_DIAG_LIST);
    w.placing = true;
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (int row : rows) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    if (!rows.empty()) ListView_SetItemState(list, rows.front(), LVIS_FOCUSED, LVIS_FOCUSED);
    w.placing = false;
}

void setTextIfChanged(int id, const std::string& text) {
    char shown[1024];
    GetWindowTextA(item(id), shown, sizeof shown);
    // Setting an unchanged text would repaint the control for nothing and disturb a selection in
    // it.
    if (text != shown) SetWindowTextA(item(id), text.c_str());
}

// now: at once (an operator's action); else a look of the timer.
void refresh(bool now) {
    const DiagLog& log = *w.source->log;
    const uint64_t version = log.version();
    if (version == w.shownVersion) return;
    const uint64_t listVersion = log.listVersion();
    const bool listMoved = listVersion != w.shownListVersion;
    // Under a steady flow of unlisted reports only the counters move, at
    // every look: once a second is enough to read them, and each redraw of
    // their text costs the program more than the reports themselves.
    if (!now && !listMoved && ++w.quietLooks < kLooksPerCounterUpdate) return;
    w.quietLooks = 0;
    w.shownVersion = version;
    setTextIfChanged(IDC_DIAG_COUNTERS, w.source->counters(log));
    setTextIfChanged(IDC_DIAG_ADVICE, w.source->advice(log));
    if (!listMoved) return;
    w.shownListVersion = listVersion;
    HWND list = item(IDC_DIAG_LIST);
    const DiagSpan span = log.span();
    const int rows = span.size;
    // Following the newest line unless the operator scrolled away from it.
    const int top = ListView_GetTopIndex(list);
    const bool following = w.rows == 0 || top + ListView_GetCountPerPage(list) >= w.rows;
    if (rows != w.rows) {
        w.placing = true;  // the list may tell of items going
        ListView_SetItemCountEx(list, rows, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        w.placing = false;
        w.rows = rows;
    }
    w.span = span;
    placeSelection();
    if (following && rows > 0) ListView_EnsureVisible(list, rows - 1, FALSE);
    InvalidateRect(list, nullptr, FALSE);
    showHex();
}

// The clipboard gets the lines as GBK text and as UTF-16.
void copySelected() {
    const std::string text = w.source->log->copyTextOf(w.selected);
    if (text.empty() || !OpenClipboard(w.hwnd)) return;
    EmptyClipboard();
    const std::wstring utf16 = wide(text);
    if (HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        memcpy(GlobalLock(g), text.c_str(), text.size() + 1);
        GlobalUnlock(g);
        if (!SetClipboardData(CF_TEXT, g)) GlobalFree(g);
    }
    if (HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (utf16.size() + 1) * sizeof(wchar_t))) {
        memcpy(GlobalLock(g), utf16.c_str(), (utf16.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(g);
        if (!SetClipboardData(CF_UNICODETEXT, g)) GlobalFree(g);
    }
    CloseClipboard();
}

// The events the log holds, as a capture of the link.
void saveCapture() {
    const int64_t nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    std::string path;
    if (!saveDialogAsk(w.hwnd, "保存抓包", "抓包文件 (*.pcap)\0*.pcap\0所有文件 (*.*)\0*.*\0",
                       diagCaptureName(nowUs), false, &path))
        return;
    std::string error;
    // error comes back in UTF-8, while the message box takes the program's code page, so it is
    // converted before it joins path.
    if (!diagCaptureSave(*w.source, textPath(path), &error)) {
        const std::string text = "保存失败：" + path + "\n" + textFromUtf8(error);
        MessageBoxA(w.hwnd, text.c_str(), "通信诊断", MB_OK | MB_ICONERROR);
    }
}

void fillCell(NMLVDISPINFOA* d) {
    if (!(d->item.mask & LVIF_TEXT) || !d->item.pszText || d->item.cchTextMax <= 0) return;
    const int row = d->item.iItem, col = d->item.iSubItem;
    const uint64_t version = w.source->log->version();
    if (row != w.cachedRow || version != w.cachedVersion) {
        // The row's event as the list was last drawn, however far the ring moved since.
        DiagEvent e;
        const bool listed = row >= 0 && w.source->log->eventOf(w.span.firstSeq + uint64_t(row), &e);
        w.cached = listed ? w.source->log->columns(e) : std::vector<std::string>(DIAG_COLUMNS);
        w.cachedRow = row;
        w.cachedVersion = version;
    }
    const std::string& text = col >= 0 && col < int(w.cached.size()) ? w.cached[col] : "";
    lstrcpynA(d->item.pszText, text.c_str(), d->item.cchTextMax);
}

void onInit(HWND hwnd) {
    // Must come first: item looks controls up through w.hwnd, and diagProc turns away other
    // messages until it is set.
    w.hwnd = hwnd;
    HWND list = item(IDC_DIAG_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int i = 0; i < DIAG_COLUMNS; ++i) {
        LVCOLUMNA c = {};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        c.pszText = const_cast<char*>(kColumns[i].title);
        c.cx = guiScaled(kColumns[i].width);
        c.iSubItem = i;
        SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(i), LPARAM(&c));
    }
    RECT client;
    GetClientRect(hwnd, &client);
    w.client = {client.right, client.bottom};
    for (int i = 0; i < kAnchorCount; ++i) {
        GetWindowRect(item(kAnchors[i].id), &w.first[i]);
        // GetWindowRect answers in screen coordinates; both corners are converted to client
        // coordinates, which onSize works in.
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&w.first[i]), 2);
    }
    const DiagLog& log = *w.source->log;
    // The switches live in the log and outlast the window, so the controls take their state from
    // there.
    CheckDlgButton(hwnd, IDC_DIAG_TAGS, log.listBulk() ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(hwnd, IDC_DIAG_PAUSE, log.paused() ? "继续" : "暂停");
    w.source->attach();
    refresh(true);
    SetTimer(hwnd, IDT_DIAG_REFRESH, DIAG_REFRESH_MS, nullptr);
}

void onSize(int width, int height) {
    if (width == 0 || height == 0) return;  // minimised
    // Measured from the template's size, not the previous one, so repeated resizing adds up no
    // error. If the client was 600 wide and is now 700, dx is 100 and a list 580 wide becomes 680.
    const int dx = width - w.client.cx, dy = height - w.client.cy;
    for (int i = 0; i < kAnchorCount; ++i) {
        const Anchor& a = kAnchors[i];
        const RECT& r = w.first[i];
        const int x = r.left;
        const int y = r.top + (a.movesDown ? dy : 0);
        const int cx = r.right - r.left + (a.growsWide ? dx : 0);
        const int cy = r.bottom - r.top + (a.growsTall ? dy : 0);
        // A control never gets smaller than 10 pixels either way, however small the window is
        // made.
        SetWindowPos(item(a.id), nullptr, x, y, cx > 10 ? cx : 10, cy > 10 ? cy : 10,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(w.hwnd, nullptr, TRUE);
}

void onCommand(int id) {
    DiagLog& log = *w.source->log;
    switch (id) {
        case IDC_DIAG_PAUSE:
            log.setPaused(!log.paused());
            SetDlgItemTextA(w.hwnd, IDC_DIAG_PAUSE, log.paused() ? "继续" : "暂停");
            break;
        case IDC_DIAG_CLEAR:
            log.clear();
            w.selected.clear();
            ListView_SetItemState(item(IDC_DIAG_LIST), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
            break;
        case IDC_DIAG_COPY:
            copySelected();
            break;
        case IDC_DIAG_SAVE:
            saveCapture();
            break;
        case IDC_DIAG_TAGS:
            log.setListBulk(IsDlgButtonChecked(w.hwnd, IDC_DIAG_TAGS) == BST_CHECKED);
            break;
        case IDCANCEL:  // Esc, and the close box through WM_CLOSE
            DestroyWindow(w.hwnd);
            return;
    }
    refresh(true);
}

INT_PTR onNotify(const NMHDR* n) {
    if (n->idFrom != IDC_DIAG_LIST) return FALSE;
    switch (n->code) {
        case LVN_GETDISPINFOA:
            fillCell(reinterpret_cast<NMLVDISPINFOA*>(const_cast<NMHDR*>(n)));
            return TRUE;
        case LVN_ITEMCHANGED:
            selectionChosen();
            return TRUE;
        case LVN_KEYDOWN: {
            const auto* k = reinterpret_cast<const NMLVKEYDOWN*>(n);
            if (k->wVKey == 'C' && GetKeyState(VK_CONTROL) < 0) copySelected();
            if (k->wVKey == 'A' && GetKeyState(VK_CONTROL) < 0)
                ListView_SetItemState(item(IDC_DIAG_LIST), -1, LVIS_SELECTED, LVIS_SELECTED);
            return TRUE;
        }
    }
    return FALSE;
}

INT_PTR CALLBACK diagProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Before its set-up and once it is being destroyed (the list may still
    // tell of its items going), the window has no log to show.
    if (msg != WM_INITDIALOG && hwnd != w.hwnd) return FALSE;
    switch (msg) {
        case WM_INITDIALOG:
            onInit(hwnd);
            return TRUE;
        case WM_TIMER:
            if (wParam == IDT_DIAG_REFRESH) refresh(false);
            return TRUE;
        case WM_SIZE:
            onSize(LOWORD(lParam), HIWORD(lParam));
            return TRUE;
        case WM_COMMAND:
            onCommand(LOWORD(wParam));
            return TRUE;
        case WM_NOTIFY:
            // A dialog procedure's return value only says whether the message was handled; the
            // notification's own result goes through DWLP_MSGRESULT.
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
            return onNotify(reinterpret_cast<const NMHDR*>(lParam));
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return TRUE;
        case WM_DESTROY:
            // Closed, the link formats nothing for it.
            KillTimer(hwnd, IDT_DIAG_REFRESH);
            // Needs w.source, so it has to run before the reset below.
            w.source->detach();
            // Clearing hwnd makes diagProc ignore messages that still arrive during destruction,
            // and the next opening starts from fresh state.
            w = Window{};
            return TRUE;
    }
    return FALSE;
}

}  // namespace

HWND diagWindowOpen(HINSTANCE instance, HWND owner, const DiagSource& source) {
    if (w.hwnd) {
        if (IsIconic(w.hwnd)) ShowWindow(w.hwnd, SW_RESTORE);
        ShowWindow(w.hwnd, SW_SHOW);
        SetForegroundWindow(w.hwnd);
        return w.hwnd;
    }
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    w.source = &source;
    HWND hwnd = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_DIAGNOSTICS), owner, diagProc, 0);
    if (!hwnd) {
        w = Window{};
        return nullptr;
    }
    // At a large scale the template outgrows a small screen; the list takes
    // what is left.
    guiKeepInWorkArea(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

HWND diagWindowHandle() { return w.hwnd; }

// The test for null comes first, so with the window closed the program's loop handles every
// message itself.
bool diagWindowDialogMessage(MSG* msg) { return w.hwnd && IsDialogMessageA(w.hwnd, msg); }

void diagWindowRefresh() {
    // Skips the wait for quiet looks, but still draws nothing if the log's version has not moved.
    if (w.hwnd) refresh(true);
}
