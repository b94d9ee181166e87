#include "detailsDialog_win32.h"

#include <commctrl.h>

#include "guiBasics_win32.h"
#include "netLinkState.h"
#include "pageLink.h"
#include "resourceIds.h"
#include "shell_win32.h"
#include "substationList.h"

namespace {

void centreOnOwner(HWND dlg) {
    RECT owner, own;
    GetWindowRect(GetParent(dlg), &owner);
    GetWindowRect(dlg, &own);
    const int w = own.right - own.left;
    const int h = own.bottom - own.top;
    const Point p =
        centredOn(owner.left, owner.top, owner.right - owner.left, owner.bottom - owner.top, w, h);
    MoveWindow(dlg, p.x, p.y, w, h, FALSE);
    // At 200 % the template is taller than a 1024-pixel screen; the list
    // inside is shorter than both.
    guiKeepInWorkArea(dlg);
}

HWND createList(HWND dlg) {
    HWND list = CreateWindowExA(0, "SysListView32", "",
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                                    LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                    LVS_SHAREIMAGELISTS | LVS_AUTOARRANGE,
                                guiScaled(20), guiScaled(10), guiScaled(300), guiScaled(400), dlg,
                                nullptr, shellInstance(), nullptr);
    struct Column {
        const char* header;
        int width;
    };
    const Column columns[] = {{"序号", 50}, {"分站号", 70}, {"状态", 150}};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNA col = {};
        col.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        col.fmt = LVCFMT_CENTER;
        col.cx = guiScaled(columns[i].width);
        col.pszText = const_cast<char*>(columns[i].header);
        col.iSubItem = i;
        SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&col));
    }
    return list;
}

void setCell(HWND list, int item, int column, const char* text) {
    LVITEMA it = {};
    it.iSubItem = column;
    it.pszText = const_cast<char*>(text);
    SendMessageA(list, LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&it));
}

void refresh(HWND list) {
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    // One reading of all 34 bytes, so numbering and rows agree.
    uint8_t states[NET_SUBSTATIONS];
    for (int s = 0; s < NET_SUBSTATIONS; ++s) states[s] = pageLink().substationState(s);
    const std::vector<DetailRow> rows = detailRows(states);
    // Each row goes in at the top, last one first.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        LVITEMA it = {};
        it.mask = LVIF_TEXT;
        it.iItem = 0;
        char number[16], substation[16];
        wsprintfA(number, "%d", r->number);
        wsprintfA(substation, "%d", r->substation);
        it.pszText = number;
        const int item = int(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
        setCell(list, item, 1, substation);
        setCell(list, item, 2, r->state);
    }
}

INT_PTR CALLBACK detailsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            centreOnOwner(dlg);
            createList(dlg);
            SetTimer(dlg, IDT_DETAILS_REFRESH, 3000, nullptr);
            return TRUE;
        case WM_TIMER:
            if (wParam == IDT_DETAILS_REFRESH) {
                refresh(FindWindowExA(dlg, nullptr, "SysListView32", nullptr));
            }
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                // Stopped before the dialog ends, so the timer sets off no further refresh of a
                // list about to go.
                KillTimer(dlg, IDT_DETAILS_REFRESH);
                EndDialog(dlg, LOWORD(wParam));
                return TRUE;
            }
            break;
    }
    return FALSE;
}

}  // namespace

void detailsDialogShow(HWND owner) {
    DialogBoxParamA(shellInstance(), MAKEINTRESOURCEA(IDD_DETAILS), owner, detailsProc, 0);
}
