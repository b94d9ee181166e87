/*
 * Shows the tag table in owner-drawn static controls and reacts to double-clicks on them.
 * tagTableSetup collects the cell handles and installs cellView; rows then arrive through it and
 * set texts and per-cell flags, and a changed flag invalidates its cell so that tagTableDraw picks
 * the new background. The state here serves one page at a time. While page is null, the view's
 * methods and the mark functions leave the controls alone.
 */
#include "tagTable_win32.h"

#include <cstring>
#include <string>

#include "controlPage_win32.h"
#include "pageRules.h"
#include "resourceIds.h"
#include "tagCells.h"
#include "tagRegistry.h"
#include "tagView.h"
#include "trendWindow_win32.h"

namespace {

HWND page;
HWND cells[CELL_COUNT];
unsigned char alarm[CELL_COUNT];
unsigned char marked[CELL_COUNT];
HBRUSH markBrush;
// The tag of each data row as last drawn, for a double-click.
TagRow shown[TAG_PAGE_ROWS];
// Tells whether the same index of shown holds a tag now. clearRow drops only this flag and leaves
// the old record behind, so test it before reading shown.
bool shownUsed[TAG_PAGE_ROWS];

// The tag to highlight, kept apart from the rows so that it can be matched again after a redraw. A
// negative substation matches any: tag 7 with -1 fits its records of substations 2 and 5 alike,
// with 5 only the second.
struct Mark {
    bool on = false;
    uint32_t tagId = 0;
    int32_t substation = -1;
    bool matches(const TagRow& r) const {
        return on && r.tagId == tagId && (substation < 0 || r.substation == substation);
    }
};
Mark mark;

// Invalidates only on a change, so a refresh with the same state repaints nothing. No erase is
// asked for, because tagTableDraw fills the whole rectangle.
void setAlarm(int cell, bool on) {
    if (alarm[cell] != on) {
        alarm[cell] = on;
        InvalidateRect(cells[cell], nullptr, FALSE);
    }
}

void setMarked(int cell, bool on) {
    if (marked[cell] != on) {
        marked[cell] = on;
        InvalidateRect(cells[cell], nullptr, FALSE);
    }
}

// Marks the first row of the page that matches: with any substation, only the
// record the find turned to.
void markRows() {
    // All rows are gone through, not just the changed one, as a row that fills or empties can move
    // the first match. If rows 3 and 6 match, row 3 is marked and done clears row 6.
    bool done = false;
    for (int row = 0; row < TAG_PAGE_ROWS; ++row) {
        const bool on = !done && shownUsed[row] && mark.matches(shown[row]);
        done |= on;
        for (int k = 0; k < TAG_COLUMNS; ++k) setMarked(cellOfRow(row) + k, on);
    }
}

// Under Wine every text set is a trip to the server and a redraw, and the
// table redrawn once a second mostly repeats what its cells show: a text
// already there is left alone.
void setText(HWND h, const char* text) {
    char now[64];
    const int n = GetWindowTextA(h, now, int(sizeof now));
    // A copy that fills the buffer (63 characters) may be cut short and proves nothing about the
    // rest, so the text is then set anyway.
    if (n < int(sizeof now) - 1 && std::strcmp(now, text) == 0) return;
    SetWindowTextA(h, text);
}

void setNumber(int id, int value) {
    char text[16];
    wsprintfA(text, "%d", value);
    setText(GetDlgItem(page, id), text);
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
        // Double-clicks reach the page as notifications.
        SetWindowLongPtrA(cells[c], GWL_STYLE, style | SS_OWNERDRAW | SS_NOTIFY);
        alarm[c] = 0;
        marked[c] = 0;
    }
    for (bool& used : shownUsed) used = false;
    mark = Mark{};
    // Kept over a repeated setup; tagTableRelease deletes it and clears the handle, so the next
    // setup makes a new one.
    if (!markBrush) markBrush = CreateSolidBrush(TAG_TABLE_MARK_COLOUR);
    tagViewInstall(&cellView);
}

void tagTableRelease() {
    tagViewInstall(nullptr);
    page = nullptr;
    for (HWND& h : cells) h = nullptr;
    if (markBrush) DeleteObject(markBrush);
    markBrush = nullptr;
}

void tagTableDraw(const DRAWITEMSTRUCT* item) {
    int cell = -1;
    for (int c = 0; c < CELL_COUNT; ++c) {
        if (cells[c] && cells[c] == item->hwndItem) {
            cell = c;
            break;
        }
    }
    if (cell < 0) return;
    const PageBrushes& b = controlPageBrushes();
    // The order decides: a marked row shows the mark even while its alarm is on, and the alarm
    // colour returns once it is unmarked. Header cells take neither.
    const HBRUSH brush = cell < TAG_COLUMNS ? b.header
                         : marked[cell]     ? markBrush
                         : alarm[cell]      ? b.alarm
                                            : b.normal;
    const RECT& rc = item->rcItem;
    const HGDIOBJ old = SelectObject(item->hDC, brush);
    PatBlt(item->hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, PATCOPY);
    SelectObject(item->hDC, old);

    // The control holds its text wide; drawn wide, it shows on any system
    // code page.
    wchar_t text[63];
    GetWindowTextW(item->hwndItem, text, int(sizeof text / sizeof text[0]));
    SetTextColor(item->hDC, RGB(0, 0, 0));
    SetBkMode(item->hDC, TRANSPARENT);
    RECT box = rc;
    DrawTextW(item->hDC, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

bool tagTableCellAlarm(int cell) { return cell >= 0 && cell < CELL_COUNT && alarm[cell]; }

void tagTableMark(uint32_t tagId, int32_t substation) {
    mark = Mark{true, tagId, substation};
    if (page) markRows();
}

void tagTableUnmark() {
    mark = Mark{};
    if (page) markRows();
}

bool tagTableCellMarked(int cell) { return cell >= 0 && cell < CELL_COUNT && marked[cell]; }

bool tagTableNotify(int id, int code) {
    if (code != STN_DBLCLK || !page) return false;
    for (int row = 0; row < TAG_PAGE_ROWS; ++row) {
        for (int k = 0; k < TAG_COLUMNS; ++k) {
            if (cellId(cellOfRow(row) + k) != id) continue;
            // A cell of an empty row still counts as handled; it just opens nothing.
            if (shownUsed[row])
                trendWindowOpen(GetParent(page), shown[row].substation, shown[row].tagId);
            return true;
        }
    }
    return false;
}

void CellView::setStatus(int loggedIn, int total, int offline) {
    if (!page) return;
    setText(GetDlgItem(page, IDC_DEVICE_STATE), tagDeviceStateText(loggedIn));
    setNumber(IDC_TAG_TOTAL, total);
    setNumber(IDC_OFFLINE_COUNT, offline);
    // Told after every redraw, so it follows the paging, finds and resets.
    const std::string pages = tagPageIndicatorText(total, tagRegistryCounters().pageIndex);
    setText(GetDlgItem(page, IDC_PAGE_INDICATOR), pages.c_str());
}

void CellView::setRow(int row, const TagRow& r) {
    if (!page || row < 0 || row >= TAG_PAGE_ROWS) return;
    std::string texts[TAG_COLUMNS];
    tagRowTexts(r, texts);
    const int first = cellOfRow(row);
    const bool expired = tagRowExpired(r);
    for (int k = 0; k < TAG_COLUMNS; ++k) setAlarm(first + k, expired);
    for (int k = 0; k < TAG_COLUMNS; ++k) setText(cells[first + k], texts[k].c_str());
    // markRows reads shown and shownUsed, so both have to be stored before it runs.
    shown[row] = r;
    shownUsed[row] = true;
    markRows();
}

void CellView::clearRow(int row) {
    if (!page || row < 0 || row >= TAG_PAGE_ROWS) return;
    const int first = cellOfRow(row);
    for (int k = 0; k < TAG_COLUMNS; ++k) {
        setAlarm(first + k, false);
        setText(cells[first + k], "");
    }
    shownUsed[row] = false;
    markRows();
}
