// The tag table's cells on the control page: setup, owner drawing, and the
// tag view the registry draws with while the page exists.
#pragma once

#include <windows.h>

// Switches the 91 cells of the page to owner drawing, clears their alarms and
// installs the cells as the tag view.
void tagTableSetup(HWND page);
// The page is going away: the registry draws nothing from now on.
void tagTableRelease();
void tagTableDraw(const DRAWITEMSTRUCT* item);
// Alarm flag of cell 0..90 (tests).
bool tagTableCellAlarm(int cell);
