// The tag table's 91 cells: a header row and twelve data rows of seven
// columns, numbered row by row, and their control ids on the page.
#pragma once

#include "pageRules.h"  // TAG_COLUMNS

constexpr int CELL_ROWS = 13;  // header + one page of the registry
constexpr int CELL_COUNT = TAG_COLUMNS * CELL_ROWS;

// Control id of cell 0..90; 0 outside.
int cellId(int cell);
// Cell 0..90 of a control id, or -1.
int cellOfId(int id);
// First cell of data row 0..11.
inline int cellOfRow(int row) { return TAG_COLUMNS * (row + 1); }
