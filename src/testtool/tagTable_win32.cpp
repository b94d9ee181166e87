/*
 * Shows the registry's rows in the page's cell windows and paints them. tagTableSetup looks the
 * windows up and installs cellView; setRow and clearRow then keep a cell's text in its window and
 * its colour choice in alarm, and tagTableDraw reads both back when the cell is drawn. The state
 * is one set of file-level variables, so it serves one page at a time, and after tagTableRelease
 * the view's methods return at once.
 */
#include "tagTable_win32.h"

#include <string>

#include "controlPage_win32.h"
#include "netLinkState.h"
#include "pageRules.h"
#include "resourceIds.h"
#include "tagCells.h"
#include "tagView.h"

namespace {

HWND page;
HWND cells[CELL_COUNT];
unsigned char alarm[CELL_COUNT];

void setAlarm(int cell, bool on) {
    if (alarm[cell] != on) {
        alarm[cell] = on;
        // Repaints on a change alone. The background needs no erasing, as tagTableDraw fills the
        // whole rectangle.
        InvalidateRect(cells[cell], nullptr, FALSE);
    }
}

void setNumber(int id, int value) {
    char text[16];
    wsprintfA(text, "%d", value);
    SetDlgItemTextA(page, id, text);
}

class CellView final : public TagView {
  public:
    void setStatus(int loggedIn, int total, int offline) override;
    void setRow(int row, const TagRow& r) override;
    void clearRow(int row) override;
};
CellView cellView;

}  // namespace

void tagTableSetup(HWND p) {
    page = p;
    for (int c = 0; c < CELL_COUNT; ++c) {
        cells[c] = GetDlgItem(p, cellId(c));
        const LONG_PTR style = GetWindowLongPtrA(cells[c], GWL_STYLE);
        SetWindowLongPtrA(cells[c], GWL_STYLE, style | SS_OWNERDRAW);
        alarm[c] = 0;
    }
    tagViewInstall(&cellView);
}

void tagTableRelease() {
    tagViewInstall(nullptr);
    page = nullptr;
    for (HWND& h : cells) h = nullptr;
}

void tagTableDraw(const DRAWITEMSTRUCT* item) {
    int cell = -1;
    for (int c = 0; c < CELL_COUNT; ++c) {
        // Released handles are null, and an item without a window must not match them.
        if (cells[c] && cells[c] == item->hwndItem) {
            cell = c;
            break;
        }
    }
    if (cell < 0) return;
    const PageBrushes& b = controlPageBrushes();
    // Cells 0 to 6 are the header and take its brush whatever their alarm flag says.
    const HBRUSH brush = cell < TAG_COLUMNS ? b.header : alarm[cell] ? b.alarm : b.normal;
    const RECT& rc = item->rcItem;
    const HGDIOBJ old = SelectObject(item->hDC, brush);
    PatBlt(item->hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, PATCOPY);
    // The DC is lent for this one item, so it gets its own brush back.
    SelectObject(item->hDC, old);

    char text[63];
    GetWindowTextA(item->hwndItem, text, sizeof text);
    SetTextColor(item->hDC, RGB(0, 0, 0));
    SetBkMode(item->hDC, TRANSPARENT);
    RECT box = rc;
    DrawTextA(item->hDC, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

bool tagTableCellAlarm(int cell) { return cell >= 0 && cell < CELL_COUNT && alarm[cell]; }

void CellView::setStatus(int loggedIn, int total, int offline) {
    if (!page) return;
    SetDlgItemTextA(page, IDC_DEVICE_STATE, tagDeviceStateText(loggedIn));
    setNumber(IDC_TAG_TOTAL, total);
    setNumber(IDC_OFFLINE_COUNT, offline);
}

void CellView::setRow(int row, const TagRow& r) {
    if (!page || row < 0 || row >= TAG_PAGE_ROWS) return;
    std::string texts[TAG_COLUMNS];
    tagRowTexts(r, texts);
    // Data row 0 starts at cell 7, after the header's seven.
    const int first = cellOfRow(row);
    const bool expired = tagRowExpired(r);
    for (int k = 0; k < TAG_COLUMNS; ++k) setAlarm(first + k, expired);
    for (int k = 0; k < TAG_COLUMNS; ++k) SetWindowTextA(cells[first + k], texts[k].c_str());
}

void CellView::clearRow(int row) {
    if (!page || row < 0 || row >= TAG_PAGE_ROWS) return;
    const int first = cellOfRow(row);
    for (int k = 0; k < TAG_COLUMNS; ++k) {
        setAlarm(first + k, false);
        SetWindowTextA(cells[first + k], "");
    }
}
