/*
 * Writes a run's verdict as JSON text, with the figures behind it. siteVerdictJson walks the
 * report and the verdict side by side, matching readers by position, so both must come from the
 * same run. Recorded strings pass through text on the way in, times stay in milliseconds, and null
 * stands for a value that does not exist, as opposed to zero.
 */
#include "siteReportJson.h"

#include <nlohmann/json.hpp>

#include "textCode.h"

namespace {

using nlohmann::json;

// Recorded text as JSON's UTF-8.
json text(const std::string& s) { return textUtf8Escaped(s); }

// A session still open has a negative outMs, written as null so that it can't be taken for a time.
// The reason stays as recorded, without the page's translation.
json sessionJson(const SiteSession& s) {
    json j = {{"address", text(s.address)}, {"inMs", s.inMs}};
    j["outMs"] = s.outMs < 0 ? json(nullptr) : json(s.outMs);
    j["reason"] = text(s.reason);
    return j;
}

// The note's detail is not written out.
json noteJson(const SiteReportNote& n, bool withName) {
    json j = {{"timeMs", n.timeMs}, {"address", text(n.address)}};
    if (withName) j["name"] = text(n.name);
    return j;
}

}  // namespace

std::string siteVerdictJson(const SiteReport& r, const SiteVerdict& v) {
    const SiteCriteria& c = r.site.criteria;
    json j = {{"site", text(r.site.name)}, {"run", r.run},         {"runs", r.runs},
              {"startedMs", r.startedMs},  {"endedMs", r.endedMs}, {"ended", r.ended},
              {"passed", v.passed}};
    json criteria = json::array();
    for (const SiteCriterionVerdict& cv : v.criteria) {
        json k = {{"criterion", siteCriterionId(cv.criterion)}, {"passed", cv.passed}};
        // Only these two criteria have a limit, so the other entries lack the key.
        if (cv.criterion == SiteCriterion::Uptime) k["minUptimePercent"] = c.minUptimePercent;
        if (cv.criterion == SiteCriterion::Drops) k["maxDropsPerMinute"] = c.maxDropsPerMinute;
        // Created as an array so that an empty list is written as [] and not as null.
        json failing = json::array();
        for (const std::string& f : cv.failing) failing.push_back(text(f));
        k["failing"] = failing;
        criteria.push_back(k);
    }
    j["criteria"] = criteria;
    json readers = json::array();
    for (size_t i = 0; i < r.readers.size(); ++i) {
        const SiteReportReader& rd = r.readers[i];
        const SiteReaderVerdict& rv = v.readers[i];
        // Total over all reasons and the whole run, unlike worstDropsPerMinute, which the verdict
        // supplies.
        int64_t drops = 0;
        for (const auto& [reason, n] : rd.dropsByReason) drops += n;
        json out = json::array();
        for (const SiteSession& s : rv.unplannedLogouts) out.push_back(sessionJson(s));
        readers.push_back({{"name", text(rd.name)},
                           {"label", text(rd.label)},
                           {"passed", rv.passed},
                           {"loggedIn", rv.loggedIn},
                           {"logins", rd.sessions.size()},
                           {"uptimePercent", rv.uptimePercent},
                           {"unplannedLogouts", out},
                           {"worstDropsPerMinute", rv.worstDropsPerMinute},
                           {"drops", drops},
                           {"reports", rd.reports}});
    }
    j["readers"] = readers;
    json tags = json::array();
    // Without a report of the tag, bestRssi is null, since any number, 0 included, would read as a
    // signal strength.
    for (const SiteTagVerdict& t : v.tags)
        tags.push_back({{"tag", t.expected.tag},
                        {"reader", text(t.expected.reader)},
                        {"minRssi", t.expected.minRssi},
                        {"heard", t.heard},
                        {"bestRssi", t.heard ? json(t.bestRssi) : json(nullptr)},
                        {"passed", t.passed}});
    j["expectedTags"] = tags;
    json unknown = json::array(), slowed = json::array();
    for (const SiteReportNote& n : r.unknownReaders) unknown.push_back(noteJson(n, true));
    for (const SiteReportNote& n : r.slowedDown) slowed.push_back(noteJson(n, true));
    j["unknownReaders"] = unknown;
    j["slowedDown"] = slowed;
    // 0 says the record counts these drops and had none; null says it has no such table.
    if (r.kernelDropsRecorded) {
        int64_t total = 0;
        for (const SiteKernelDropMinute& k : r.kernelDrops) total += k.count;
        j["kernelDrops"] = total;
    } else {
        j["kernelDrops"] = nullptr;
    }
    // Indented by two spaces, with non-ASCII characters kept as they are; invalid UTF-8 is
    // replaced rather than making dump throw.
    return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}
