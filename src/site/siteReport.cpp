/*
 * Reads one run of a site record into a SiteReport. siteReportRead opens and checks the database,
 * then has a Reading go through the tables one after another inside a single transaction. runs()
 * must come first: it picks the run, parses its site file and builds the reader index that the
 * later steps use to sort rows to readers. Each step also notes the times it sees, from which
 * finish() gives an unfinished run its end. The caller's report is replaced only when every step
 * succeeded.
 */
#include "siteReport.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "siteRecordDb.h"

namespace {

using nlohmann::json;

// The connection, closed on every path.
struct Db {
    sqlite3* db = nullptr;
    ~Db() {
        // sqlite3_close refuses while statements are still open; each SiteStmt here ends with the
        // method that made it, before this runs.
        if (db) sqlite3_close(db);
    }
};

// A text field of an event's detail; empty when it is missing or no text.
std::string field(const json& detail, const char* key) {
    if (!detail.is_object()) return {};
    auto it = detail.find(key);
    return it != detail.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Bins start at -128 and are SITE_RSSI_BIN_DB wide: a mean of -128 falls in bin 0. Means outside
// the range count in the first or last bin, so the result is always a valid index.
int rssiBin(double mean) {
    const int bin = int(std::floor((mean + 128.0) / SITE_RSSI_BIN_DB));
    return std::clamp(bin, 0, SITE_RSSI_BINS - 1);
}

class Reading {
  public:
    // Keeps references to path and the report, so both must outlive the object.
    Reading(sqlite3* db, const std::string& path, SiteReport* r) : db_(db), path_(path), r_(*r) {}

    // Lists every run's id but keeps the details of one. With wanted 0 each row overwrites the one
    // before, so of runs 1, 2 and 3 the last, 3, stays; with wanted 2 only that row matches.
    bool runs(int64_t wanted, std::string* error) {
        SiteStmt s(db_, "SELECT id, site_file, started_ms, ended_ms FROM run ORDER BY id");
        std::string siteFile;
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            r_.runs.push_back(s.i64(0));
            if (wanted == 0 || s.i64(0) == wanted) {
                r_.run = s.i64(0);
                siteFile = s.text(1);
                r_.startedMs = s.i64(2);
                r_.ended = !s.null(3);
                // Provisional for a run without an end time; finish() replaces it once the other
                // tables have been read.
                r_.endedMs = r_.ended ? s.i64(3) : r_.startedMs;
            }
        }
        if (rc != SQLITE_DONE) return damaged(error);
        if (r_.run == 0) {
            *error = path_ +
                     (wanted == 0 ? ": holds no run" : ": holds no run " + std::to_string(wanted));
            return false;
        }
        std::string why;
        const std::string runName = "run " + std::to_string(r_.run);
        if (!siteFileParse(siteFile, runName, &r_.site, &why)) {
            *error = path_ + ": the site file of " + runName + " cannot be read: " + why;
            return false;
        }
        for (const SiteReader& x : r_.site.readers) {
            // Positions rather than pointers, because r_.readers still grows in this loop and may
            // move its elements.
            index_[x.name] = r_.readers.size();
            SiteReportReader rd;
            rd.name = x.name;
            rd.label = x.label;
            r_.readers.push_back(std::move(rd));
        }
        // Runs parallel to r_.readers: the same position means the same reader in both.
        expected_.resize(r_.readers.size());
        for (const SiteExpectedTag& e : r_.site.criteria.expectedTags) {
            auto it = index_.find(e.reader);
            // An expected tag whose reader is not in the site file is left out.
            if (it != index_.end()) expected_[it->second].insert(e.tag);
        }
        // The start is the lower limit, so a run with no other rows ends when it began.
        lastMs_ = r_.startedMs;
        return true;
    }

    bool sessions(std::string* error) {
        SiteStmt s(db_,
                   "SELECT reader, address, in_ms, out_ms, reason FROM session WHERE run = ? "
                   "ORDER BY id");
        s.bind(1, r_.run);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            SiteSession x{s.text(0), s.text(1), s.i64(2), s.null(3) ? -1 : s.i64(3), s.text(4)};
            // Times count even when the reader is unknown and its session is skipped below. An
            // open session's -1 cannot move the maximum.
            seen(x.inMs);
            seen(x.outMs);
            if (SiteReportReader* rd = reader(x.reader)) rd->sessions.push_back(std::move(x));
        }
        return rc == SQLITE_DONE || damaged(error);
    }

    // One pass over the run's tag minutes, in the table's own order.
    bool tagMinutes(std::string* error) {
        SiteStmt s(db_,
                   "SELECT reader, tag, minute, reports, rssi_max, rssi_sum FROM tag_minute "
                   "WHERE run = ?");
        s.bind(1, r_.run);
        std::string last;
        // Remembers the position for the current name, so consecutive rows of one reader need a
        // single look-up. SIZE_MAX stands for a reader not in the site file.
        size_t at = SIZE_MAX;
        std::vector<std::vector<std::pair<int64_t, uint32_t>>> heard(r_.readers.size());
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            const std::string name = s.text(0);
            if (name != last) {
                last = name;
                auto it = index_.find(name);
                at = it == index_.end() ? SIZE_MAX : it->second;
            }
            const int64_t minute = s.i64(2);
            // Minutes are stored in seconds, the run's times in milliseconds.
            seen(minute * 1000);
            if (at == SIZE_MAX) continue;
            SiteReportReader& rd = r_.readers[at];
            const uint32_t tag = uint32_t(s.i64(1));
            const int64_t reports = s.i64(3);
            heard[at].emplace_back(minute, tag);
            rd.reports += reports;
            // The minute's mean is binned, weighted by its reports: 3 reports with a sum of -180
            // add 3 to the bin of -60. The test also avoids dividing by zero.
            if (reports > 0)
                rd.rssiHistogram[size_t(rssiBin(double(s.i64(5)) / double(reports)))] += reports;
            if (expected_[at].count(tag)) {
                const int rssi = int(s.i64(4));
                // Keeps the strongest signal of an expected tag over all its minutes and
                // substations; an expected tag that was not heard gets no entry.
                auto [it, fresh] = r_.bestRssi.try_emplace({name, tag}, rssi);
                if (!fresh) it->second = std::max(it->second, rssi);
            }
        }
        if (rc != SQLITE_DONE) return damaged(error);
        // A tag heard behind two substations in one minute is one tag heard.
        for (size_t i = 0; i < heard.size(); ++i) {
            auto& h = heard[i];
            // Sorting puts equal pairs side by side, as std::unique needs, and groups the minutes
            // for the count below. (60,7), (60,7), (60,9), (120,7) become 2 tags in minute 60 and
            // 1 in minute 120. A minute without tags has no entry.
            std::sort(h.begin(), h.end());
            h.erase(std::unique(h.begin(), h.end()), h.end());
            auto& out = r_.readers[i].tagsPerMinute;
            for (const auto& [minute, tag] : h) {
                if (out.empty() || out.back().first != minute) out.emplace_back(minute, 0);
                ++out.back().second;
            }
        }
        return true;
    }

    bool drops(std::string* error) {
        SiteStmt s(db_,
                   "SELECT reader, address, reason, minute, count FROM drop_minute WHERE run = ? "
                   "ORDER BY minute, reader, address, reason");
        s.bind(1, r_.run);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            SiteDropMinute d{s.text(0), s.text(1), s.text(2), s.i64(3), s.i64(4)};
            seen(d.minute * 1000);
            // Drops that named no reader, or one not in the site file, are kept row by row with
            // their address; the others are only summed.
            if (SiteReportReader* rd = reader(d.reader)) {
                rd->dropsByReason[d.reason] += d.count;
                rd->dropsPerMinute[d.minute] += d.count;
            } else {
                r_.otherDrops.push_back(std::move(d));
            }
        }
        return rc == SQLITE_DONE || damaged(error);
    }

    bool kernelDrops(std::string* error) {
        r_.kernelDropsRecorded = siteRecordHasTable(db_, "kernel_drop_minute");
        // A record without the table is still good. The flag lets the report tell "not recorded"
        // from "none dropped".
        if (!r_.kernelDropsRecorded) return true;
        SiteStmt s(db_,
                   "SELECT minute, count FROM kernel_drop_minute WHERE run = ? ORDER BY minute");
        s.bind(1, r_.run);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            r_.kernelDrops.push_back(SiteKernelDropMinute{s.i64(0), s.i64(1)});
            seen(s.i64(0) * 1000);
        }
        return rc == SQLITE_DONE || damaged(error);
    }

    bool events(std::string* error) {
        SiteStmt s(db_,
                   "SELECT time_ms, reader, kind, detail FROM event WHERE run = ? AND kind IN "
                   "('unknownReader', 'slowedDown', 'substations') ORDER BY id");
        s.bind(1, r_.run);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) {
            const int64_t timeMs = s.i64(0);
            seen(timeMs);
            const std::string kind = s.text(2), text = s.text(3);
            // With exceptions off, text that is not JSON gives a discarded value, which is no
            // object: a substations event is then skipped, while a note keeps its raw text with
            // empty fields.
            const json detail = json::parse(text, nullptr, false);
            if (kind == "substations") {
                SiteReportReader* rd = reader(s.text(1));
                auto it = detail.is_object() ? detail.find("states") : detail.end();
                if (!rd || it == detail.end() || !it->is_array()) continue;
                r_.substationsRecorded = true;
                // The place in the array is the substation, the value its state, and each event
                // adds one. Events with [1,0] and [1,2] give substation 0 state 1 twice, and
                // substation 1 states 0 and 2 once each. Entries that are not integers are passed
                // over.
                for (size_t sub = 0; sub < it->size() && sub < 34; ++sub)
                    if ((*it)[sub].is_number_integer())
                        ++rd->substationStates[int(sub)][(*it)[sub].get<int>()];
            } else {
                // The name heard, or the reader whose challenges the address failed.
                SiteReportNote n{timeMs,
                                 kind == "unknownReader" ? field(detail, "name") : s.text(1),
                                 field(detail, "address"), text};
                (kind == "unknownReader" ? r_.unknownReaders : r_.slowedDown).push_back(n);
            }
        }
        return rc == SQLITE_DONE || damaged(error);
    }

    // A killed run ends at the last time it recorded.
    void finish() {
        // Must run after all tables are read, since each of them can move lastMs_ forward. Minute
        // rows count by their start.
        if (!r_.ended) r_.endedMs = std::max(r_.startedMs, lastMs_);
    }

  private:
    // The pointer stays good because r_.readers no longer grows once runs() is done.
    SiteReportReader* reader(const std::string& name) {
        auto it = index_.find(name);
        return it == index_.end() ? nullptr : &r_.readers[it->second];
    }
    void seen(int64_t ms) { lastMs_ = std::max(lastMs_, ms); }
    // Returns false so that a step can end in one expression. It must be called right after the
    // failed step, as sqlite3_errmsg describes the connection's latest call.
    bool damaged(std::string* error) {
        *error = path_ + ": damaged (cut short?): " + sqlite3_errmsg(db_);
        return false;
    }

    sqlite3* db_;
    const std::string& path_;
    SiteReport& r_;
    std::unordered_map<std::string, size_t> index_;
    std::vector<std::unordered_set<uint32_t>> expected_;
    int64_t lastMs_ = 0;
};

}  // namespace

bool siteReportRead(const std::string& path, int64_t run, SiteReport* report, std::string* error) {
    Db db;
    // The deep check reads through the whole database first, so damage is reported before any
    // figures are gathered.
    db.db = siteRecordOpenRead(path, true, error);
    if (!db.db) return false;
    // Filled apart from *report, so a failure halfway leaves the caller's report untouched.
    SiteReport r;
    Reading reading(db.db, path, &r);
    // One read transaction: a run still being written is read as one moment of it.
    if (sqlite3_exec(db.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = path + ": cannot be read: " + sqlite3_errmsg(db.db);
        return false;
    }
    // The chain stops at the first failure, which keeps that step's message in *error.
    const bool ok = reading.runs(run, error) && reading.sessions(error) &&
                    reading.tagMinutes(error) && reading.drops(error) &&
                    reading.kernelDrops(error) && reading.events(error);
    // Ends the transaction after a failed step too; the connection is read-only, so there is
    // nothing to save.
    sqlite3_exec(db.db, "COMMIT", nullptr, nullptr, nullptr);
    if (!ok) return false;
    reading.finish();
    *report = std::move(r);
    return true;
}
