/*
 * Checks the mapping between cell numbers and control ids in both directions. Cells run through
 * the header first and then the data rows.
 */
#include <gtest/gtest.h>

#include <set>

#include "resourceIds.h"
#include "tagCells.h"

namespace {

TEST(CellIds, HeaderAndDataRowsAsThePageTemplateNumbersThem) {
    const int header[] = {1046, 1047, 1083, 1084, 1085, 1086, 1087};
    const int row0[] = {1088, 1089, 1107, 1108, 1109, 1110, 1111};
    // From this row on, ids rise by 6 per row, except in the second column, which rises by 1: row
    // 11 has 1112 + 10 * 6 = 1172 and 1182 + 10 = 1192.
    const int row1[] = {1112, 1182, 1113, 1114, 1115, 1116, 1117};
    const int row2[] = {1118, 1183, 1119, 1120, 1121, 1122, 1123};
    const int row11[] = {1172, 1192, 1173, 1174, 1175, 1176, 1177};
    for (int k = 0; k < TAG_COLUMNS; ++k) {
        EXPECT_EQ(cellId(k), header[k]);
        EXPECT_EQ(cellId(cellOfRow(0) + k), row0[k]);
        EXPECT_EQ(cellId(cellOfRow(1) + k), row1[k]);
        EXPECT_EQ(cellId(cellOfRow(2) + k), row2[k]);
        EXPECT_EQ(cellId(cellOfRow(11) + k), row11[k]);
    }
    // One step outside either end gives 0 rather than a neighbouring control's id.
    EXPECT_EQ(cellId(-1), 0);
    EXPECT_EQ(cellId(CELL_COUNT), 0);
}

TEST(CellIds, AllDistinctAndClearOfThePageControls) {
    std::set<int> ids;
    for (int c = 0; c < CELL_COUNT; ++c) {
        ids.insert(cellId(c));
        // The way back must give the same cell, which also fails if two cells share an id.
        EXPECT_EQ(cellOfId(cellId(c)), c);
    }
    EXPECT_EQ(ids.size(), size_t(CELL_COUNT));
    for (int control : {IDC_CALL_SUBSTATION, IDC_CALL_TAG, IDC_CALL, IDC_READER_ADDRESS,
                        IDC_SMS_TAG, IDC_START, IDC_PREV_PAGE, IDC_NEXT_PAGE, IDC_DEVICE_STATE}) {
        EXPECT_EQ(ids.count(control), 0u) << control;
        EXPECT_EQ(cellOfId(control), -1) << control;
    }
}

}  // namespace
