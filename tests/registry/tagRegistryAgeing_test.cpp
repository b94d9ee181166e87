/*
 * Follows records through ageing: the countdown from 30, expiry, revival by a new report, and the
 * freeze that stops it all. Each tick is driven by hand and checked against the page it draws.
 * Ageing has to be switched on by a reset first, which start() does.
 */
#include <gtest/gtest.h>

#include "registryFixture.h"

namespace {

using TagRegistryAgeing = RegistryTest;

// One ageing step and the page it drew. Use it only while ageing is on, since a frozen registry
// draws nothing.
ViewPage tick() {
    tagRegistryAge(kLoggedIn);
    return viewRecorderPage(viewRecorderTake());
}

TEST_F(TagRegistryAgeing, NothingAgesBeforeStart) {
    report(1, 0);
    tagRegistryAge(kLoggedIn);
    EXPECT_TRUE(viewRecorderTake().empty());
    EXPECT_EQ(record(0).ageing, 30);

    start();
    report(1, 0);
    tick();
    EXPECT_EQ(record(0).ageing, 29);
    EXPECT_EQ(record(0).onlineTicks, 1);
}

TEST_F(TagRegistryAgeing, SilentTagExpiresAndComesBack) {
    start();
    report(1, 0, -20);
    report(1, 0, -25);
    report(1, 0, -30);  // ring full: strongest -20
    report(2, 0, -30);  // keeps reporting

    for (int t = 1; t <= 29; ++t) {
        SCOPED_TRACE(t);
        ViewPage p = tick();
        EXPECT_EQ(p.rows[0].distanceCm, 40);
        EXPECT_EQ(p.offline, 0);
        // Puts tag 2 back to 30 after every tick, so only tag 1 runs down.
        report(2, 0, -30);
    }

    ViewPage p = tick();  // 30th: shown expired, not yet counted
    EXPECT_EQ(p.rows[0].distanceCm, TAG_DISTANCE_EXPIRED);
    EXPECT_EQ(p.rows[0].activeCount, 3);
    EXPECT_EQ(p.offline, 0);
    report(2, 0, -30);

    for (int t = 31; t <= 33; ++t) {
        SCOPED_TRACE(t);
        p = tick();  // counted afresh on every tick
        EXPECT_EQ(p.offline, 1);
        EXPECT_EQ(p.total, 2);
        EXPECT_EQ(p.rows[0].distanceCm, TAG_DISTANCE_EXPIRED);
        EXPECT_EQ(p.rows[0].activeCount, 0);
        EXPECT_EQ(p.rows[1].distanceCm, 100);
        report(2, 0, -30);
    }
    EXPECT_EQ(record(0).onlineTicks, 0);

    // Revived with one fresh sample; the old strong ones are gone.
    report(1, 0, -50);
    // The tick follows the report, so the fresh 30 is already 29 below. A surviving -20 sample
    // would still show 40 cm instead of 630.
    p = tick();
    EXPECT_EQ(p.offline, 0);
    EXPECT_EQ(p.rows[0].activeCount, 1);
    EXPECT_EQ(p.rows[0].distanceCm, 630);
    EXPECT_EQ(p.rows[0].maxRssi, -50);
    EXPECT_EQ(record(0).ageing, 29);
}

TEST_F(TagRegistryAgeing, FreezeKeepsRecordsAndPaging) {
    start();
    // One more than the twelve rows of a page, so tag 13 stands alone on the second page.
    for (uint32_t id = 1; id <= 13; ++id) report(id, 0);
    tick();

    tagRegistryFreeze(kLoggedIn);
    ViewPage p = viewRecorderPage(viewRecorderTake());
    EXPECT_EQ(p.total, 13);
    EXPECT_EQ(p.rows[11].tagId, 12u);
    EXPECT_FALSE(tagRegistryCounters().ageingOn);

    tagRegistryAge(kLoggedIn);
    EXPECT_TRUE(viewRecorderTake().empty());
    EXPECT_EQ(record(0).ageing, 29);

    tagRegistryNextPage(kLoggedIn);
    p = viewRecorderPage(viewRecorderTake());
    EXPECT_TRUE(p.shown[0]);
    EXPECT_EQ(p.rows[0].tagId, 13u);
    tagRegistryPrevPage(kLoggedIn);
    p = viewRecorderPage(viewRecorderTake());
    EXPECT_EQ(p.rows[0].tagId, 1u);

    tagRegistryReset();  // Start again
    EXPECT_EQ(tagRegistryCounters().count, 0);
    EXPECT_TRUE(tagRegistryCounters().ageingOn);
}

}  // namespace
