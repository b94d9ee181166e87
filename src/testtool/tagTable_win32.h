// The tag table's cells on the control page: setup, owner drawing, and the
// view operations the registry calls.
#pragma once

#include <windows.h>

// Switches the 91 cells of the page to owner drawing and clears their alarms.
void tagTableSetup(HWND page);
// The page is going away: the view operations do nothing from now on.
void tagTableRelease();
void tagTableDraw(const DRAWITEMSTRUCT* item);
// Alarm flag of cell 0..90 (tests).
bool tagTableCellAlarm(int cell);
