/*
 * Checks the conversion from signal strength to centimetres, first as a plain function and then
 * through the registry, which feeds it the strongest of a record's last three samples.
 */
#include "tagDistance.h"

#include <gtest/gtest.h>

#include "registryFixture.h"

TEST(TagDistance, FromStrongestRssi) {
    // The values show three ranges: zero down to -8, a straight line of 10/3 cm per step to -20
    // (-14 gives 6 * 10 / 3 = 20), then 100 * 10^((-rssi - 30) / 25) with the fraction cut off, so
    // -50 gives 630.
    const struct {
        int rssi;
        int32_t cm;
    } cases[] = {
        {127, 0},
        {5, 0},
        {0, 0},
        {-7, 0},
        {-8, 0},
        {-9, 3},
        {-10, 6},
        {-14, 20},
        {-20, 40},
        {-21, 43},
        {-25, 63},
        {-30, 100},
        {-40, 251},
        {-50, 630},
        {-55, 1000},
        {-60, 1584},
        {-80, 10000},
        {-128, 831763},
        // Single-precision exponent: a double one gives 144543.
        {-109, 144544},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rssi);
        EXPECT_EQ(tagDistanceCm(static_cast<int8_t>(c.rssi)), c.cm);
    }
}

using TagDistanceRing = RegistryTest;

TEST_F(TagDistanceRing, StrongestOfTheLastThreeSamples) {
    const struct {
        int8_t rssi;
        int32_t maxRssi;
        int32_t cm;
    } steps[] = {
        {-40, -40, 251}, {-30, -30, 100}, {-50, -30, 100}, {-60, -30, 100},  // overwrites -40
        {-70, -50, 630},                                                     // overwrites -30
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.rssi);
        report(42, 0, s.rssi);
        int32_t maxRssi = 0;
        EXPECT_EQ(tagRegistryDistance(0, &maxRssi), s.cm);
        EXPECT_EQ(maxRssi, s.maxRssi);
    }
}

TEST_F(TagDistanceRing, UnfilledSlotsDoNotCount) {
    // An empty slot read as 0 would be stronger than -9 and give 0 cm.
    report(42, 0, -9);
    int32_t maxRssi = 0;
    EXPECT_EQ(tagRegistryDistance(0, &maxRssi), 3);
    EXPECT_EQ(maxRssi, -9);

    report(43, 0, -60);
    report(43, 0, -55);
    EXPECT_EQ(tagRegistryDistance(1, &maxRssi), 1000);
    EXPECT_EQ(maxRssi, -55);
}

TEST_F(TagDistanceRing, ExpiredOrMissingRecordHasNoDistance) {
    // Ageing only runs after a reset, so without this the record would never expire.
    start();
    report(42, 0, -30);
    for (int i = 0; i < TAG_AGEING_START; ++i) tagRegistryAge(kLoggedIn);
    // A marker value: a record without a distance must leave the output untouched.
    int32_t maxRssi = 12345;
    EXPECT_EQ(tagRegistryDistance(0, &maxRssi), TAG_DISTANCE_EXPIRED);
    EXPECT_EQ(maxRssi, 12345);
    EXPECT_EQ(tagRegistryDistance(1, &maxRssi), TAG_DISTANCE_EXPIRED);
    EXPECT_EQ(tagRegistryDistance(-1, &maxRssi), TAG_DISTANCE_EXPIRED);
    EXPECT_EQ(maxRssi, 12345);
}
