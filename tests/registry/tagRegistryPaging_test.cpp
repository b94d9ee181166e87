/*
 * Drives the paging of the tag table through its public calls and reads the outcome from the
 * recorded view calls and from the page index in the counters. Each test starts the registry,
 * fills it with ascending ids and then turns pages or ages it. Taking the recorded calls also
 * empties the recorder, so a check sees just the redraw of the step before it.
 */
#include <gtest/gtest.h>

#include "registryFixture.h"

namespace {

using TagRegistryPaging = RegistryTest;

void fill(int n) {
    // Ids ascend from 100, so a record's index equals i: the thirteenth has index 12, id 112 and
    // substation 12 % 34 = 12.
    for (int i = 0; i < n; ++i) tagRegistryUpdate(100 + i, i % 34, 0, -30, nullptr, 0);
}

TEST_F(TagRegistryPaging, TwelveRecordsAreOnePage) {
    start();
    fill(12);
    tagRegistryNextPage(kLoggedIn);
    EXPECT_TRUE(viewRecorderTake().empty());
    EXPECT_EQ(tagRegistryCounters().pageIndex, 0);
}

TEST_F(TagRegistryPaging, ThirteenthRecordIsOnTheSecondPage) {
    start();
    fill(13);

    tagRegistryNextPage(kLoggedIn);
    ViewPage p = viewRecorderPage(viewRecorderTake());
    EXPECT_EQ(p.loggedIn, 1);
    EXPECT_EQ(p.total, 13);
    ASSERT_TRUE(p.shown[0]);
    EXPECT_EQ(p.rows[0].index, 12);
    EXPECT_EQ(p.rows[0].tagId, 112u);
    EXPECT_EQ(p.rows[0].substation, 12);
    EXPECT_EQ(p.rows[0].distanceCm, 100);
    EXPECT_EQ(p.rows[0].activeCount, 1);
    for (int j = 1; j < 12; ++j) EXPECT_FALSE(p.shown[j]) << j;

    tagRegistryNextPage(kLoggedIn);
    EXPECT_TRUE(viewRecorderTake().empty());

    tagRegistryPrevPage(kLoggedIn);
    p = viewRecorderPage(viewRecorderTake());
    for (int j = 0; j < 12; ++j) {
        ASSERT_TRUE(p.shown[j]) << j;
        EXPECT_EQ(p.rows[j].index, j);
    }

    tagRegistryPrevPage(kLoggedIn);
    EXPECT_TRUE(viewRecorderTake().empty());
    EXPECT_EQ(tagRegistryCounters().pageIndex, 0);
}

TEST_F(TagRegistryPaging, StatusFollowsTheLinkFlag) {
    start();
    fill(2);
    tagRegistryAge(0);
    EXPECT_EQ(viewRecorderPage(viewRecorderTake()).loggedIn, 0);
}

TEST_F(TagRegistryPaging, ResetReturnsToTheFirstPage) {
    start();
    fill(30);
    tagRegistryNextPage(kLoggedIn);
    tagRegistryNextPage(kLoggedIn);
    EXPECT_EQ(tagRegistryCounters().pageIndex, 2);
    tagRegistryReset();
    fill(13);
    // Drops what was recorded so far; the page check below accepts exactly the thirteen calls of
    // one redraw.
    viewRecorderTake();
    tagRegistryAge(kLoggedIn);
    EXPECT_EQ(viewRecorderPage(viewRecorderTake()).rows[0].index, 0);
}

}  // namespace
