/*
 * Checks how the table of substation states becomes the rows of the details list, and where the
 * details dialog is placed over its owner. Absent substations are skipped; the others keep their
 * table order and are numbered from 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "substationList.h"

namespace {

// One state per substation, indexed by its number from 0 to 33. Each starts as 2, absent, so a
// test sets only those that report.
struct States {
    uint8_t s[34];
    States() { std::fill(std::begin(s), std::end(s), uint8_t(2)); }
};

TEST(DetailRows, AllAbsentGivesAnEmptyList) {
    States st;
    EXPECT_TRUE(detailRows(st.s).empty());
}

TEST(DetailRows, ReportedSubstationsAscendingNumberedFromOne) {
    States st;
    st.s[12] = 7;
    st.s[5] = 0;
    const auto rows = detailRows(st.s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(rows[0].substation, 5);
    EXPECT_STREQ(rows[0].state, "正常");
    EXPECT_EQ(rows[1].number, 2);
    EXPECT_EQ(rows[1].substation, 12);
    EXPECT_STREQ(rows[1].state, "其他故障");
}

TEST(DetailRows, EndsOfTheTable) {
    States st;
    st.s[0] = 3;
    st.s[33] = 1;
    const auto rows = detailRows(st.s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substation, 0);
    EXPECT_STREQ(rows[0].state, "正常，但读卡器拥堵");
    EXPECT_EQ(rows[1].substation, 33);
    EXPECT_STREQ(rows[1].state, "天线未连接");
}

TEST(DetailsPlacement, CentredOnTheOwnerHalvesTruncatedTowardZero) {
    // Owner position and size, then the dialog's size: (958 - 345) / 2 is 306 and (649 - 431) / 2
    // is 109.
    const Point p = centredOn(100, 50, 958, 649, 345, 431);
    EXPECT_EQ(p.x, 100 + 306);  // 613 / 2
    EXPECT_EQ(p.y, 50 + 109);   // 218 / 2
    // Owner smaller than the dialog: -3 / 2 is -1, not -2.
    const Point q = centredOn(0, 0, 100, 100, 103, 103);
    EXPECT_EQ(q.x, -1);
    EXPECT_EQ(q.y, -1);
}

}  // namespace
