// The acceptance decisions of a site's run: plain functions of values, and
// the verdict of a whole report made of them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "siteReport.h"

enum class SiteCriterion {
    AllLoggedIn,        // every reader of the site logged in
    Uptime,             // each logged in for at least minUptimePercent of the run
    NoUnplannedLogout,  // no logout but those the engineer caused
    ExpectedTags,       // each expected tag heard by its reader at or above its RSSI
    Drops,              // no reader's minute with more drops than maxDropsPerMinute
};

// The criterion's name in the JSON verdict: "allLoggedIn", "uptime", ...
const char* siteCriterionId(SiteCriterion c);

// Whether a session that ended for reason ended because of the engineer
// (the run stopped). Every other reason is a fault of the reader or the network.
bool siteLogoutByEngineer(const std::string& reason);
// The share of [startMs, endMs] covered by the sessions, 0..100; a session
// still open (outMs -1) lasts to endMs, overlaps count once. A run of no
// length: 100 when any session began in it, else 0.
double siteUptimePercent(const std::vector<SiteSession>& sessions, int64_t startMs, int64_t endMs);
// The sessions that ended for a reason not the engineer's.
std::vector<SiteSession> siteUnplannedLogouts(const std::vector<SiteSession>& sessions);
// The most datagrams dropped in one minute (0 when none).
int64_t siteWorstDropsPerMinute(const std::map<int64_t, int64_t>& perMinute);
bool siteUptimeMet(double uptimePercent, double minUptimePercent);
bool siteDropsMet(int64_t worstPerMinute, double maxDropsPerMinute);
bool siteExpectedTagMet(bool heard, int bestRssi, int minRssi);

struct SiteReaderVerdict {
    bool loggedIn = false;
    double uptimePercent = 0;
    bool uptimeMet = false;
    std::vector<SiteSession> unplannedLogouts;
    int64_t worstDropsPerMinute = 0;
    bool dropsMet = false;
    bool expectedTagsMet = true;  // every expected tag of this reader
    bool passed = false;
};

struct SiteTagVerdict {
    SiteExpectedTag expected;
    bool heard = false;
    int bestRssi = 0;  // when heard
    bool passed = false;
};

struct SiteCriterionVerdict {
    SiteCriterion criterion;
    bool passed = false;
    std::vector<std::string> failing;  // the readers that fail it
};

struct SiteVerdict {
    bool passed = false;
    std::vector<SiteCriterionVerdict> criteria;  // in the order of SiteCriterion
    std::vector<SiteReaderVerdict> readers;      // as the report's readers
    std::vector<SiteTagVerdict> tags;            // as the site's expected tags
};

SiteVerdict siteVerdictOf(const SiteReport& report);
