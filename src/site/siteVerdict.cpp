/*
 * Judges a site's run against the criteria stored with the site. siteVerdictOf starts with every
 * criterion passed, judges the expected tags, then each reader, whose verdict takes in its tag
 * results, and notes each failure under its criterion with the reader's name. The run passes when
 * no criterion has failed. The smaller functions work on their arguments alone and keep no state.
 */
#include "siteVerdict.h"

#include <algorithm>

namespace {

// A percentage computed from milliseconds meets a criterion written with a
// decimal (99.5) even where binary arithmetic falls a hair short of it.
constexpr double PERCENT_SLACK = 1e-9;

}  // namespace

const char* siteCriterionId(SiteCriterion c) {
    switch (c) {
        case SiteCriterion::AllLoggedIn:
            return "allLoggedIn";
        case SiteCriterion::Uptime:
            return "uptime";
        case SiteCriterion::NoUnplannedLogout:
            return "noUnplannedLogout";
        case SiteCriterion::ExpectedTags:
            return "expectedTags";
        case SiteCriterion::Drops:
            return "drops";
    }
    return "?";
}

bool siteLogoutByEngineer(const std::string& reason) {
    // Compared exactly: any other text, an empty one included, counts as unplanned.
    return reason == "run ended" || reason == "programEnd";
}

// Clips the sessions to the run, sorts them by start and sweeps over them once. In a run of 0 to
// 100, sessions 10 to 50, 40 to 60 and one open since 90 add 40, 10 and 10, which gives 60
// percent.
double siteUptimePercent(const std::vector<SiteSession>& sessions, int64_t startMs, int64_t endMs) {
    std::vector<std::pair<int64_t, int64_t>> spans;
    bool any = false;
    for (const SiteSession& s : sessions) {
        const int64_t in = std::max(s.inMs, startMs);
        const int64_t out = std::min(s.outMs < 0 ? endMs : s.outMs, endMs);
        // Matters only for a run of no length; a session begun before the run does not count here.
        if (s.inMs >= startMs && s.inMs <= endMs) any = true;
        // A session wholly outside the run has out <= in once clipped and is left out.
        if (out > in) spans.emplace_back(in, out);
    }
    // Returns before the division below, which would otherwise divide by zero.
    if (endMs <= startMs) return any ? 100.0 : 0.0;
    std::sort(spans.begin(), spans.end());
    int64_t covered = 0, reach = startMs;
    for (const auto& [in, out] : spans) {
        // reach is the furthest end so far, so a session lying inside an earlier one adds nothing.
        // The sort is what lets one pass suffice.
        const int64_t from = std::max(in, reach);
        if (out > from) covered += out - from;
        reach = std::max(reach, out);
    }
    return 100.0 * double(covered) / double(endMs - startMs);
}

std::vector<SiteSession> siteUnplannedLogouts(const std::vector<SiteSession>& sessions) {
    std::vector<SiteSession> out;
    for (const SiteSession& s : sessions)
        if (s.outMs >= 0 && !siteLogoutByEngineer(s.reason)) out.push_back(s);
    return out;
}

int64_t siteWorstDropsPerMinute(const std::map<int64_t, int64_t>& perMinute) {
    int64_t worst = 0;
    for (const auto& [minute, n] : perMinute) worst = std::max(worst, n);
    return worst;
}

bool siteUptimeMet(double uptimePercent, double minUptimePercent) {
    return uptimePercent + PERCENT_SLACK >= minUptimePercent;
}

bool siteDropsMet(int64_t worstPerMinute, double maxDropsPerMinute) {
    // A worst minute equal to the limit passes: 5 drops meet 5.0 but not 4.5.
    return double(worstPerMinute) <= maxDropsPerMinute;
}

bool siteExpectedTagMet(bool heard, int bestRssi, int minRssi) {
    // heard has to be tested too: siteVerdictOf gives an unheard tag a bestRssi of 0, which alone
    // would meet a minimum of -70.
    return heard && bestRssi >= minRssi;
}

SiteVerdict siteVerdictOf(const SiteReport& r) {
    const SiteCriteria& c = r.site.criteria;
    SiteVerdict v;
    // fail uses the enumerator's value as the index into criteria, so this list must keep the
    // order of the enum.
    for (SiteCriterion k :
         {SiteCriterion::AllLoggedIn, SiteCriterion::Uptime, SiteCriterion::NoUnplannedLogout,
          SiteCriterion::ExpectedTags, SiteCriterion::Drops})
        v.criteria.push_back(SiteCriterionVerdict{k, true, {}});
    auto fail = [&](SiteCriterion k, const std::string& reader) {
        SiteCriterionVerdict& cv = v.criteria[size_t(k)];
        cv.passed = false;
        // A reader is listed once per criterion, even when several of its expected tags fail.
        if (std::find(cv.failing.begin(), cv.failing.end(), reader) == cv.failing.end())
            cv.failing.push_back(reader);
    };

    // Runs before the readers' loop, which reads v.tags to set expectedTagsMet.
    for (const SiteExpectedTag& e : c.expectedTags) {
        SiteTagVerdict t;
        t.expected = e;
        auto it = r.bestRssi.find({e.reader, e.tag});
        t.heard = it != r.bestRssi.end();
        t.bestRssi = t.heard ? it->second : 0;
        t.passed = siteExpectedTagMet(t.heard, t.bestRssi, e.minRssi);
        if (!t.passed) fail(SiteCriterion::ExpectedTags, e.reader);
        v.tags.push_back(t);
    }
    for (const SiteReportReader& rd : r.readers) {
        SiteReaderVerdict rv;
        rv.loggedIn = !rd.sessions.empty();
        rv.uptimePercent = siteUptimePercent(rd.sessions, r.startedMs, r.endedMs);
        rv.uptimeMet = siteUptimeMet(rv.uptimePercent, c.minUptimePercent);
        rv.unplannedLogouts = siteUnplannedLogouts(rd.sessions);
        rv.worstDropsPerMinute = siteWorstDropsPerMinute(rd.dropsPerMinute);
        rv.dropsMet = siteDropsMet(rv.worstDropsPerMinute, c.maxDropsPerMinute);
        for (const SiteTagVerdict& t : v.tags)
            if (t.expected.reader == rd.name && !t.passed) rv.expectedTagsMet = false;
        if (!rv.loggedIn) fail(SiteCriterion::AllLoggedIn, rd.name);
        if (!rv.uptimeMet) fail(SiteCriterion::Uptime, rd.name);
        if (!rv.unplannedLogouts.empty()) fail(SiteCriterion::NoUnplannedLogout, rd.name);
        if (!rv.dropsMet) fail(SiteCriterion::Drops, rd.name);
        rv.passed = rv.loggedIn && rv.uptimeMet && rv.unplannedLogouts.empty() && rv.dropsMet &&
                    rv.expectedTagsMet;
        v.readers.push_back(std::move(rv));
    }
    // Taken from the criteria, not from the readers: a failed tag whose reader is not in the
    // report still fails the run.
    v.passed = std::all_of(v.criteria.begin(), v.criteria.end(),
                           [](const SiteCriterionVerdict& cv) { return cv.passed; });
    return v;
}
