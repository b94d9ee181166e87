// The tag table's cells on the control page: setup, owner drawing, and the
// tag view the registry draws with while the page exists.
#pragma once

#include <windows.h>

#include <cstdint>

// Switches the 91 cells of the page to owner drawing, clears their alarms and
// installs the cells as the tag view.
void tagTableSetup(HWND page);
// The page is going away: the registry draws nothing from now on.
void tagTableRelease();
void tagTableDraw(const DRAWITEMSTRUCT* item);
// Alarm flag of cell 0..90 (tests).
bool tagTableCellAlarm(int cell);

// The row of this tag (of that substation, or the first of any when
// substation < 0) gets a background of its own wherever paging or new tags
// move it on the page, until tagTableUnmark.
void tagTableMark(uint32_t tagId, int32_t substation);
void tagTableUnmark();
bool tagTableCellMarked(int cell);
constexpr COLORREF TAG_TABLE_MARK_COLOUR = RGB(255, 220, 80);

// A notification of control id on the page: a double-click on a data row
// opens that tag's trend window. True when it was one.
bool tagTableNotify(int id, int code);
