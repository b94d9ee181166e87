/*
 * Checks the times a registry keeps for its records, the lookup of a tag with or without a page
 * turn, and the text and zone offset of a TagTime. The registry tests replace the clock with
 * fixedClock, which returns the shared fixedNow, so a test sets fixedNow before the report that
 * should carry that time. The last two tests need no registry and look at the formatting and the
 * system clock directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "registryFixture.h"
#include "tagClock.h"

namespace {

TagTime fixedNow{};
TagTime fixedClock() { return fixedNow; }

TagTime at(int minute, int second) {
    return TagTime{2026, 12, 16, 20, uint8_t(minute), uint8_t(second), 480};
}

bool same(const TagTime& a, const TagTime& b) { return tagTimeText(a) == tagTimeText(b); }

class TagRegistrySeen : public RegistryTest {
  protected:
    // The source set here is global, so TearDown must take it out again or later tests would run
    // on the fixed time.
    void SetUp() override {
        RegistryTest::SetUp();
        tagClockSetSource(fixedClock);
    }
    void TearDown() override { tagClockSetSource(nullptr); }
};

// Only a report moves lastSeen; firstSeen stays from the first one. Tag 7 is new at 20:01:02 and
// heard at 20:01:09, the ticks at 20:02:00 expire it without touching either time, and the report
// at 20:03:05 moves lastSeen alone.
TEST_F(TagRegistrySeen, FirstAndLastSeenFollowReportsAndSurviveExpiry) {
    enum Step { Report, Age31 };
    struct {
        const char* what;
        Step step;
        TagTime now;
        TagTime first, last;
        bool expired;
    } steps[] = {
        {"new record", Report, at(1, 2), at(1, 2), at(1, 2), false},
        {"update", Report, at(1, 9), at(1, 2), at(1, 9), false},
        {"expired", Age31, at(2, 0), at(1, 2), at(1, 9), true},
        {"back after expiry", Report, at(3, 5), at(1, 2), at(3, 5), false},
    };
    start();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        fixedNow = s.now;
        if (s.step == Report) {
            report(7, 3);
        } else {
            for (int t = 0; t < 31; ++t) tagRegistryAge(kLoggedIn);
        }
        // Tag 1 sorts before tag 7, so tag 7 is found at index 1 in each step.
        report(1, 0);  // another tag, earlier in the table, keeps moving
        std::vector<TagRow> r = rows();
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[1].tagId, 7u);
        EXPECT_TRUE(same(r[1].firstSeen, s.first)) << tagTimeText(r[1].firstSeen);
        EXPECT_TRUE(same(r[1].lastSeen, s.last)) << tagTimeText(r[1].lastSeen);
        EXPECT_EQ(r[1].distanceCm == TAG_DISTANCE_EXPIRED, s.expired);
    }
    // A record inserted in front moves the times with its record.
    fixedNow = at(4, 0);
    // Tag 5 lands between tags 1 and 7, pushing tag 7 from index 1 to 2, where it must still have
    // its own firstSeen.
    report(5, 0);
    std::vector<TagRow> r = rows();
    EXPECT_EQ(tagTimeText(r[1].firstSeen), "2026-12-16T20:04:00+08:00");
    EXPECT_EQ(tagTimeText(r[2].firstSeen), "2026-12-16T20:01:02+08:00");
}

TEST_F(TagRegistrySeen, FindLooksUpAndFindAndTurnTurnsToThePageOfTheTag) {
    // Reported from the highest id down, yet the table is in rising order: tag 10 * n gets index n
    // - 1, so 500 is at 49. The extra record of 500 takes index 50 and moves later ones up by one,
    // which puts 1000 at 100.
    for (uint32_t id = 100; id > 0; --id) report(id * 10, int32_t(id % 3));
    report(500, 0);  // a second record of tag 500 (the first is on substation 2)
    TagRow row{};
    // Substation -1 matches any substation and gives the first record of the tag; another value
    // must match exactly, so 500 on substation 1 is not found.
    struct {
        uint32_t tag;
        int32_t sub;
        bool found;
        int index;
    } cases[] = {
        {10, -1, true, 0},
        {500, -1, true, 49},
        {500, 0, true, 50},
        {500, 1, false, 0},
        {1000, 1, true, 100},
        {1001, -1, false, 0},
        {5, -1, false, 0},
        {0, -1, false, 0},
        // The last row of a page and the first of the next.
        {120, -1, true, 11},
        {130, 1, true, 12},
        {240, 0, true, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << "/" << c.sub);
        const int pageBefore = tagRegistryCounters().pageIndex;
        viewRecorderTake();
        // The plain find tells the same and leaves the page and the view alone.
        TagRow plain{};
        EXPECT_EQ(tagRegistryFind(c.tag, c.sub, &plain), c.found);
        EXPECT_EQ(tagRegistryCounters().pageIndex, pageBefore);
        EXPECT_TRUE(viewRecorderTake().empty());
        if (c.found) {
            EXPECT_EQ(plain.index, c.index);
        }
        EXPECT_EQ(tagRegistryFindAndTurn(c.tag, c.sub, kLoggedIn, &row), c.found);
        if (!c.found) {
            EXPECT_EQ(tagRegistryCounters().pageIndex, pageBefore);
            continue;
        }
        EXPECT_EQ(row.index, c.index);
        EXPECT_EQ(row.tagId, c.tag);
        // With 12 rows a page, index 50 is on page 4, row 2. A full redraw is expected even if
        // that page was already showing, as for the two finds of 500.
        EXPECT_EQ(tagRegistryCounters().pageIndex, c.index / TAG_PAGE_ROWS);
        ViewPage p = viewRecorderPage(viewRecorderTake());
        EXPECT_EQ(p.rows[c.index % TAG_PAGE_ROWS].tagId, c.tag);
    }
}

TEST(TagTimeText, FormatsWithTheOffset) {
    EXPECT_EQ(tagTimeText(TagTime{2026, 12, 16, 20, 1, 2, 480}), "2026-12-16T20:01:02+08:00");
    EXPECT_EQ(tagTimeText(TagTime{2027, 1, 5, 3, 4, 5, -570}), "2027-01-05T03:04:05-09:30");
    EXPECT_EQ(tagTimeText(TagTime{2026, 6, 1, 0, 0, 0, 0}), "2026-06-01T00:00:00+00:00");
    EXPECT_EQ(tagTimeText(TagTime{}), "");
}

#ifndef _WIN32
// In a POSIX TZ string the sign is the reverse of the usual offset: CST-8 lies east of UTC and
// gives +480 minutes, NST+3:30 gives -210.
TEST(TagClockSystem, GivesTheZonesOffset) {
    const char* old = std::getenv("TZ");
    // Copied, because setenv may invalidate the text getenv pointed to; afterwards old only tells
    // whether TZ was set.
    const std::string saved = old ? old : "";
    struct {
        const char* tz;
        int offset;
    } zones[] = {{"UTC0", 0}, {"CST-8", 480}, {"NST+3:30", -210}};
    for (const auto& z : zones) {
        setenv("TZ", z.tz, 1);
        tzset();
        std::time_t before = std::time(nullptr);
        // The cache is per second: wait for the next one so the zone is read.
        while (std::time(nullptr) == before) {
        }
        TagTime t = tagClockSystem();
        EXPECT_EQ(t.utcOffsetMinutes, z.offset) << z.tz;
        EXPECT_GE(t.year, 2024);
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
#endif

}  // namespace
