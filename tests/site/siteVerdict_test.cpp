/*
 * Tests the rules that turn a recorded run into a pass or a fail. The first tests take the
 * building blocks one by one: the uptime share, the reading of logout reasons, and the comparisons
 * with the limits. A property test adds random sessions to find shares out of range. The last test
 * fills a whole SiteReport and checks that siteVerdictOf() carries those rules through to
 * criteria, readers and tags.
 */
#include "siteVerdict.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

namespace {

// Builds a session from its two times in milliseconds; an end of -1 means still logged in, which
// counts up to the end of the run.
SiteSession in(int64_t from, int64_t to = -1, const char* reason = "") {
    return SiteSession{"dev001", "127.0.0.1:40001", from, to, reason};
}

TEST(SiteVerdict, UptimeIsTheShareOfTheRunCovered) {
    // The share is taken of the union of the sessions, clipped to the run: 0..600 and 500..700
    // cover 700 of 1000, not 800, and a session open since 250 covers 750. A run of no length has
    // nothing to divide by, so it gives 100 or 0 by whether a session is there.
    struct Case {
        const char* what;
        std::vector<SiteSession> sessions;
        int64_t start, end;
        double percent;
    } cases[] = {
        {"never logged in", {}, 0, 1000, 0},
        {"the whole run", {in(0, 1000)}, 0, 1000, 100},
        {"still in when the run ended", {in(250)}, 0, 1000, 75},
        {"a time-out in the middle", {in(0, 400, "time-out"), in(600)}, 0, 1000, 80},
        {"overlapping sessions count once", {in(0, 600), in(500, 700)}, 0, 1000, 70},
        {"a session before the run is cut to it", {in(-500, 500)}, 0, 1000, 50},
        {"a session after the run counts nothing", {in(2000, 3000)}, 0, 1000, 0},
        {"a run of no length, logged in", {in(5)}, 5, 5, 100},
        {"a run of no length, never in", {}, 5, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(siteUptimePercent(c.sessions, c.start, c.end), c.percent) << c.what;
}

// However sessions lie, the share stays within 0..100 and never falls when a
// session is added.
RC_GTEST_PROP(SiteVerdictLaws, UptimeIsBoundedAndGrowsWithSessions, ()) {
    // Starts and ends reach past both edges of the 0..1000 run, so clipping is exercised too;
    // inRange leaves out its upper bound.
    const auto spans = *rc::gen::container<std::vector<std::pair<int64_t, int64_t>>>(
        rc::gen::pair(rc::gen::inRange<int64_t>(-100, 1100), rc::gen::inRange<int64_t>(-1, 1100)));
    std::vector<SiteSession> sessions;
    double last = 0;
    for (const auto& [from, to] : spans) {
        // An end drawn before its start is raised to it: 700 with 300 becomes the empty session
        // 700..700. An end of -1 stays as the open session.
        sessions.push_back(in(from, to < 0 ? -1 : std::max(from, to)));
        const double p = siteUptimePercent(sessions, 0, 1000);
        RC_ASSERT(p >= 0.0);
        RC_ASSERT(p <= 100.0);
        RC_ASSERT(p >= last);
        last = p;
    }
}

TEST(SiteVerdict, OnlyTheRunEndingIsTheEngineersLogout) {
    // Reasons are matched exactly, case included, so "Run Ended" is not the engineer's logout.
    struct Case {
        const char* reason;
        bool engineer;
    } cases[] = {
        {"run ended", true},        {"programEnd", true}, {"time-out", false},
        {"logged in again", false}, {"", false},          {"Run Ended", false},
    };
    for (const Case& c : cases) EXPECT_EQ(siteLogoutByEngineer(c.reason), c.engineer) << c.reason;

    // Of these four, the one closed by the run ending is planned and the last is still open, so
    // two remain, in their original order.
    const std::vector<SiteSession> sessions = {in(0, 10, "time-out"), in(11, 20, "run ended"),
                                               in(21, 30, "logged in again"), in(31)};
    const std::vector<SiteSession> unplanned = siteUnplannedLogouts(sessions);
    ASSERT_EQ(unplanned.size(), 2u);
    EXPECT_EQ(unplanned[0].reason, "time-out");
    EXPECT_EQ(unplanned[1].reason, "logged in again");
}

TEST(SiteVerdict, ThresholdsAreMetAtTheirEdges) {
    EXPECT_EQ(siteWorstDropsPerMinute({}), 0);
    // The second number of a pair is the count: the result is the largest, 7, not the sum of 10 or
    // the latest minute's 1.
    EXPECT_EQ(siteWorstDropsPerMinute({{60, 2}, {120, 7}, {180, 1}}), 7);
    struct Drops {
        int64_t worst;
        double max;
        bool met;
    } drops[] = {{0, 0, true}, {1, 0, false}, {3, 3, true}, {4, 3, false}, {3, 3.5, true}};
    for (const Drops& d : drops)
        EXPECT_EQ(siteDropsMet(d.worst, d.max), d.met) << d.worst << " of " << d.max;
    // The share is compared unrounded: 99.49 would read 99.5 to one decimal, yet it misses a
    // minimum of 99.5.
    struct Uptime {
        double percent, min;
        bool met;
    } uptimes[] = {{100, 100, true},
                   {99.49, 99.5, false},
                   {100.0 * 199 / 200, 99.5, true},  // 99.5 as binary arithmetic gives it
                   {0, 0, true}};
    for (const Uptime& u : uptimes)
        EXPECT_EQ(siteUptimeMet(u.percent, u.min), u.met) << u.percent << " of " << u.min;
    // RSSI is negative and nearer to zero is stronger, so -71 misses -70. An unheard tag fails
    // although its best of 0 lies above -128, so the heard flag has to count before the number.
    struct Tag {
        bool heard;
        int best, min;
        bool met;
    } tags[] = {{true, -70, -70, true},
                {true, -71, -70, false},
                {false, 0, -128, false},
                {true, -128, -128, true}};
    for (const Tag& t : tags)
        EXPECT_EQ(siteExpectedTagMet(t.heard, t.best, t.min), t.met) << t.best << " of " << t.min;
}

// A report of three readers, each failing something else, gives each
// criterion the readers that fail it and the site a fail.
TEST(SiteVerdict, EachCriterionNamesTheReadersThatFailIt) {
    SiteReport r;
    r.startedMs = 0;
    r.endedMs = 60000;
    r.site.criteria.minUptimePercent = 90;
    r.site.criteria.maxDropsPerMinute = 2;
    r.site.criteria.expectedTags = {{7, "a", -60}, {8, "b", -60}, {9, "c", -60}};
    r.readers.resize(3);
    r.readers[0].name = "a";  // in throughout, hears its tag
    r.readers[0].sessions = {{"a", "x", 0, 60000, "run ended"}};
    r.bestRssi[{"a", 7}] = -50;
    r.readers[1].name = "b";  // a time-out: short of the uptime, a logout; its tag too weak
    // In for 30 s, then from 40 s to the end at 60 s: 50 of 60 s is 83.3 %, under the 90 asked
    // for. Its 2 drops just meet the maximum of 2.
    r.readers[1].sessions = {{"b", "x", 0, 30000, "time-out"}, {"b", "x", 40000, -1, ""}};
    r.readers[1].dropsPerMinute = {{0, 2}};
    r.bestRssi[{"b", 8}] = -61;
    r.readers[2].name = "c";  // never in, too many drops, its tag unheard
    r.readers[2].dropsPerMinute = {{0, 1}, {60, 3}};

    const SiteVerdict v = siteVerdictOf(r);
    EXPECT_FALSE(v.passed);
    // Criteria are compared by position, so their order matters as well. Reader c never logged in,
    // so it has no logout to be blamed for.
    const std::vector<std::pair<SiteCriterion, std::vector<std::string>>> expected = {
        {SiteCriterion::AllLoggedIn, {"c"}},
        {SiteCriterion::Uptime, {"b", "c"}},
        {SiteCriterion::NoUnplannedLogout, {"b"}},
        {SiteCriterion::ExpectedTags, {"b", "c"}},
        {SiteCriterion::Drops, {"c"}},
    };
    ASSERT_EQ(v.criteria.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(v.criteria[i].criterion, expected[i].first);
        EXPECT_EQ(v.criteria[i].failing, expected[i].second) << siteCriterionId(expected[i].first);
        EXPECT_EQ(v.criteria[i].passed, expected[i].second.empty());
    }
    ASSERT_EQ(v.readers.size(), 3u);
    EXPECT_TRUE(v.readers[0].passed);
    EXPECT_FALSE(v.readers[1].passed);
    EXPECT_NEAR(v.readers[1].uptimePercent, 100.0 * 50 / 60, 1e-9);
    EXPECT_FALSE(v.readers[2].passed);
    ASSERT_EQ(v.tags.size(), 3u);
    EXPECT_TRUE(v.tags[0].passed);
    EXPECT_TRUE(v.tags[1].heard);
    EXPECT_FALSE(v.tags[1].passed);
    EXPECT_FALSE(v.tags[2].heard);

    // The same run with only reader a is accepted.
    r.readers.resize(1);
    // The expected tags must be cut along with the readers, since tags 8 and 9 belong to b and c
    // and would still fail the site.
    r.site.criteria.expectedTags.resize(1);
    EXPECT_TRUE(siteVerdictOf(r).passed);
}

}  // namespace
