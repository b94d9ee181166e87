/*
 * Reads and drives the diagnostics window through window messages, so a test sees what its
 * controls hold rather than the program's data. The list and window handles are fetched anew on
 * each call, so none goes stale when the window is reopened. The clipboard readers copy the text
 * out while the clipboard is open, and give an empty string when it can't be opened or lacks the
 * format.
 */
#include "diagProbe_win32.h"

#include <commctrl.h>

#include "diagWindow_win32.h"
#include "guiSupport_win32.h"

namespace {

HWND list() { return GetDlgItem(diagWindowHandle(), IDC_DIAG_LIST); }

}  // namespace

std::string diagShown(int id) { return windowText(GetDlgItem(diagWindowHandle(), id)); }

int diagRowCount() { return int(SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0)); }

std::vector<std::string> diagRow(int row) {
    std::vector<std::string> cells;
    for (int col = 0; col < 6; ++col) {
        // Cleared for each column, so a cell that gives no text reads as empty; a longer one is
        // cut to 255 bytes.
        char text[256] = {};
        LVITEMA item = {};
        item.iSubItem = col;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(list(), LVM_GETITEMTEXTA, WPARAM(row), LPARAM(&item));
        cells.push_back(text);
    }
    return cells;
}

void diagSelect(const std::vector<int>& rows) {
    // Index -1 addresses all rows at once, clearing the old selection first.
    ListView_SetItemState(list(), -1, 0, LVIS_SELECTED);
    for (int r : rows) ListView_SetItemState(list(), r, LVIS_SELECTED, LVIS_SELECTED);
}

std::vector<int> diagSelected() {
    std::vector<int> rows;
    // The search starts after the given index, so -1 includes row 0 and the rows come out in
    // ascending order.
    for (int i = ListView_GetNextItem(list(), -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(list(), i, LVNI_SELECTED))
        rows.push_back(i);
    return rows;
}

void diagClick(int id) {
    HWND w = diagWindowHandle();
    // Sends the notice a button would send its parent, and returns once it is handled.
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(w, id)));
}

std::string clipboardText() {
    std::string s;
    if (!OpenClipboard(nullptr)) return s;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(h))) s = p;
        GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
}

std::wstring clipboardUnicode() {
    std::wstring s;
    if (!OpenClipboard(nullptr)) return s;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(h))) s = p;
        GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
}

std::wstring gbkWide(const std::string& gbk) {
    wchar_t w[8192];
    // The length is passed, so no terminator is counted in n; a failed conversion gives an empty
    // string.
    const int n = MultiByteToWideChar(936, 0, gbk.c_str(), int(gbk.size()), w, 8192);
    return std::wstring(w, size_t(n > 0 ? n : 0));
}

std::string systemMenuText(HWND w, UINT id) {
    char text[128] = {};
    GetMenuStringA(GetSystemMenu(w, FALSE), id, text, sizeof text, MF_BYCOMMAND);
    return text;
}
