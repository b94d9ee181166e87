#include "tagTrend.h"

#include <gtest/gtest.h>

#include <cstdint>

#ifdef HARLOWEN_PROPERTIES
#include <rapidcheck/gtest.h>
#endif

namespace {

TagRow live(int32_t rssi, int32_t cm, uint8_t second) {
    TagRow r{};
    r.maxRssi = rssi;
    r.distanceCm = cm;
    r.lastSeen = TagTime{2026, 12, 16, 21, 0, second, 480};
    return r;
}

TagRow expired(uint8_t lastSecond) {
    TagRow r = live(-20, 0, lastSecond);
    r.distanceCm = TAG_DISTANCE_EXPIRED;
    return r;
}

TEST(TagTrend, FiguresOverTheOnlineSamplesAndLastHeard) {
    TagTrend t;
    TagTrendFigures f{};
    EXPECT_FALSE(t.figures(&f));
    EXPECT_EQ(t.lastHeard().year, 0);
    t.add(nullptr);  // not in the registry yet
    EXPECT_FALSE(t.figures(&f));

    const TagRow a = live(-50, 300, 1), b = live(-35, 120, 2), c = live(-70, 900, 3);
    for (const TagRow* r : {&a, &b, &c}) t.add(r);
    ASSERT_TRUE(t.figures(&f));
    EXPECT_TRUE(f.online);
    EXPECT_EQ(f.currentRssi, -70);
    EXPECT_EQ(f.currentCm, 900);
    EXPECT_EQ(f.strongest, -35);
    EXPECT_EQ(f.weakest, -70);
    EXPECT_EQ(f.farthestCm, 900);
    EXPECT_EQ(t.lastHeard().second, 3);

    // Expired: its stale strength is not a sample; the figures stay those of
    // the last online second, and last heard stays.
    const TagRow gone = expired(3);
    t.add(&gone);
    t.add(nullptr);
    ASSERT_TRUE(t.figures(&f));
    EXPECT_FALSE(f.online);
    EXPECT_EQ(f.currentRssi, -70);
    EXPECT_EQ(f.strongest, -35);
    EXPECT_EQ(t.lastHeard().second, 3);
    EXPECT_EQ(t.size(), 6);
    EXPECT_FALSE(t.at(0).online);
    EXPECT_EQ(t.at(2).rssi, -35);
    EXPECT_FALSE(t.at(4).online);

    const TagRow back = live(-40, 150, 9);
    t.add(&back);
    ASSERT_TRUE(t.figures(&f));
    EXPECT_TRUE(f.online);
    EXPECT_EQ(f.currentRssi, -40);
    EXPECT_EQ(t.lastHeard().second, 9);
}

TEST(TagTrend, KeepsTheLastTwoMinutesOnly) {
    TagTrend t;
    // 125 seconds: -1 .. -125 dB; the first five fall out.
    for (int i = 1; i <= 125; ++i) {
        const TagRow r = live(-i, i * 10, 0);
        t.add(&r);
    }
    ASSERT_EQ(t.size(), TAG_TREND_SAMPLES);
    EXPECT_EQ(t.at(0).rssi, -6);
    EXPECT_EQ(t.at(TAG_TREND_SAMPLES - 1).rssi, -125);
    TagTrendFigures f{};
    ASSERT_TRUE(t.figures(&f));
    EXPECT_EQ(f.strongest, -6);
    EXPECT_EQ(f.weakest, -125);
    EXPECT_EQ(f.farthestCm, 1250);
    // Two more minutes offline: nothing online is held any more.
    for (int i = 0; i < TAG_TREND_SAMPLES; ++i) t.add(nullptr);
    EXPECT_FALSE(t.figures(&f));
    EXPECT_EQ(t.lastHeard().year, 2026);
}

TEST(TagTrendScale, RoundStepsUpToTheLargestValue) {
    struct {
        int32_t largest;
        int64_t top, step;
    } cases[] = {
        {1000, 1000, 500},  // the chart's least: 0, 500, 1000
        {1904, 2000, 500},  // not 476, 952, 1428, 1904
        {2000, 2000, 500},  {2001, 3000, 1000},
        {4100, 6000, 2000}, {65535, 80000, 20000},
        {7, 8, 2},          {0, 1, 1},
        {-5, 1, 1},         {2147483647, 3000000000LL, 1000000000},
    };
    for (auto& c : cases) {
        const TagTrendScale s = tagTrendScale(c.largest, 4);
        EXPECT_EQ(s.top, c.top) << c.largest;
        EXPECT_EQ(s.step, c.step) << c.largest;
    }
}

#ifdef HARLOWEN_PROPERTIES
// Whatever the value: a 1-2-5 step, top the first step at or above it, and
// no more steps than asked for.
RC_GTEST_PROP(TagTrendScale, StepIsRoundAndTopIsTheFirstStepAbove, ()) {
    const int32_t largest = *rc::gen::inRange<int32_t>(1, INT32_MAX);
    const int maxSteps = *rc::gen::inRange(1, 10);
    const TagTrendScale s = tagTrendScale(largest, maxSteps);
    int64_t digit = s.step;
    while (digit % 10 == 0) digit /= 10;
    RC_ASSERT(digit == 1 || digit == 2 || digit == 5);
    RC_ASSERT(s.top % s.step == 0);
    RC_ASSERT(s.top >= largest);
    RC_ASSERT(s.top - s.step < largest);
    RC_ASSERT(s.top / s.step <= maxSteps);
    // The next smaller round step would not reach it.
    const int64_t smaller = digit == 2 ? s.step / 2 : digit == 5 ? s.step * 2 / 5 : s.step / 2;
    if (smaller > 0) RC_ASSERT(smaller * maxSteps < largest);
}
#endif

}  // namespace
