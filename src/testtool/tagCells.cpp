#include "tagCells.h"

namespace {

const int kHeaderIds[TAG_COLUMNS] = {1046, 1047, 1083, 1084, 1085, 1086, 1087};

// Ids of columns 0 and 1 of data row r; columns 2..6 follow column 0, except
// in row 0.
int col0Id(int r) { return r == 0 ? 1088 : 1112 + 6 * (r - 1); }
int col1Id(int r) { return r == 0 ? 1089 : 1181 + r; }

}  // namespace

int cellId(int cell) {
    if (cell < 0 || cell >= CELL_COUNT) return 0;
    const int row = cell / TAG_COLUMNS - 1;
    const int col = cell % TAG_COLUMNS;
    if (row < 0) return kHeaderIds[col];
    if (col == 0) return col0Id(row);
    if (col == 1) return col1Id(row);
    if (row == 0) return 1107 + (col - 2);
    return col0Id(row) + (col - 1);
}

int cellOfId(int id) {
    for (int c = 0; c < CELL_COUNT; ++c) {
        if (cellId(c) == id) return c;
    }
    return -1;
}
