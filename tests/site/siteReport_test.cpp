/*
 * Writes site records to temporary SQLite files, reads them back as reports and compares figures,
 * verdicts and error texts with values worked out by hand. writeRun drives a SiteRecordWriter over
 * a SiteRecord with the site from threeReaders, siteReportRead turns the file into a SiteReport,
 * and siteVerdictOf with siteVerdictJson turns that into the JSON checked here. The tests share no
 * files: every path comes from freshPath. Where the writer cannot produce the wanted state, raw
 * SQL or truncation alters the finished file before it is read.
 */
#include "siteReport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "siteEvents.h"
#include "siteRecordWriter.h"
#include "siteReportJson.h"
#include "siteVerdict.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Being a whole minute, it makes the minute m of a run begin exactly at T0 + m * MIN, so the
// per-minute figures below can be compared with plain multiples, in seconds as T0 / 1000.
constexpr int64_t T0 = 1797580800000;  // a whole minute
constexpr int64_t MIN = 60000;

// The process id keeps test processes running at once apart, and the counter keeps calls within
// one process apart, so the same word may be passed twice. The path is only reserved, not created,
// which the missing-file case relies on.
fs::path freshPath(const std::string& what) {
    static std::atomic<int> n{0};
    const fs::path p = fs::temp_directory_path() / ("siteReport-" + std::to_string(::getpid()) +
                                                    "-" + what + std::to_string(n++) + ".sqlite");
    // SQLite keeps its write-ahead log and shared memory beside the database; a leftover -wal from
    // an earlier process with the same id could otherwise be taken as belonging to the new file.
    for (const char* end : {"", "-wal", "-shm"}) fs::remove(p.string() + end);
    return p;
}

void removeRecord(const fs::path& p) {
    for (const char* end : {"", "-wal", "-shm"}) fs::remove(p.string() + end);
}

// Changes a record behind the writer's back, for states the writer does not produce. It returns
// void because ASSERT_EQ needs that; a failed assertion leaves only this helper, and the calling
// test goes on.
void sql(const fs::path& p, const std::string& statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.string().c_str(), &db), SQLITE_OK);
    char* msg = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &msg), SQLITE_OK)
        << (msg ? msg : "");
    // The message is allocated by sqlite3_exec and must be freed with sqlite3_free, which accepts
    // the null left by a success.
    sqlite3_free(msg);
    sqlite3_close(db);
}

Site threeReaders() {
    Site s;
    s.name = "三号矿井";
    s.secretsFile = "secrets.json";
    s.readers = {
        {"dev001", "东门", {0, 1}, {}}, {"dev002", "西门", {}, {}}, {"dev003", "井底", {}, {}}};
    // The limits are set so that writeRun's traffic puts dev001 inside each and dev002 outside:
    // uptime 99.8 % against 69.8 %, 1 drop in the worst minute against 4, best signal -50 for a
    // wanted -70 against -65 for a wanted -60.
    s.criteria.minUptimePercent = 90;
    s.criteria.maxDropsPerMinute = 2;
    s.criteria.expectedTags = {{1001, "dev001", -70}, {2001, "dev002", -60}};
    return s;
}

// A ten-minute run: dev001 in throughout and hearing well; dev002 timed out
// for three minutes and too weak for its tag; dev003 never in. Drops, names
// heard that are not in the site, an address slowed down, substation states
// and the system's dropped reports.
void writeRun(const fs::path& path, const Site& site, bool close) {
    // The record is declared before the writer that refers to it, so the writer is destroyed
    // first. Each call on the same path adds a run rather than replacing the last one.
    SiteRecord record;
    std::string error;
    ASSERT_TRUE(record.open(path.string(), site, T0, &error)) << error;
    SiteRecordWriter writer(
        record, [](const std::string& why) { ADD_FAILURE() << why; }, 60000);
    writer.readerIn("dev001", "127.0.0.1:40001", T0 + 1000);
    writer.readerIn("dev002", "127.0.0.1:40002", T0 + 1000);
    for (int m = 0; m < 10; ++m) {
        const int64_t t = T0 + m * MIN + 2000;
        // dev001: tag 1001 behind two substations (one tag heard), 1002 now and then.
        writer.tagReport("dev001", 0, 1001, -50, false, t);
        writer.tagReport("dev001", 1, 1001, -66, false, t);
        if (m % 2 == 0) writer.tagReport("dev001", 0, 1002, -90, true, t);
        // Silent for minutes 3 to 5, matching the logout at 3:00 and the new login at 6:00 below.
        if (m < 3 || m >= 6) writer.tagReport("dev002", 0, 2001, -65, false, t);
    }
    writer.readerOut("dev002", "time-out", T0 + 3 * MIN);
    writer.readerIn("dev002", "127.0.0.1:40003", T0 + 6 * MIN);
    // One drop in the minute stays under the limit of 2 for dev001. The four for dev002 fall in
    // the same minute under two reasons, so the limit is broken only if reasons are added
    // together; they count although dev002 is logged out at 5:00.
    writer.dropped("dev001", "127.0.0.1:40001", "crc", T0 + 5 * MIN);
    writer.dropped("dev002", "127.0.0.1:40002", "crc", T0 + 5 * MIN);
    for (int i = 0; i < 3; ++i) writer.dropped("dev002", "127.0.0.1:40002", "length", T0 + 5 * MIN);
    // With no reader name the drop belongs to no reader and is expected in otherDrops.
    writer.dropped("", "127.0.0.1:50000", "name refused", T0 + 7 * MIN);
    writer.event(
        {T0 + 7 * MIN, "", "unknownReader", R"({"name":"dev999","address":"127.0.0.1:50000"})"});
    writer.event(siteSlowedDownEvent(T0 + 8 * MIN, "dev003", NetAddr{0x7F000001, 50001}, 5, 30));
    // Builds 34 states: 0, 1, then 32 times 2. The position in the array is the substation number,
    // so substation 1 has state 1 here and state 0 in the shorter event that follows, while
    // substation 2 appears only in this one.
    std::string states = R"({"states":[0,1)";
    for (int s = 2; s < 34; ++s) states += ",2";
    writer.event({T0 + 4 * MIN, "dev001", "substations", states + "]}"});
    writer.event({T0 + 5 * MIN, "dev001", "substations", R"({"states":[0,0]})"});
    writer.event({T0 + 5 * MIN, "dev001", "tagSeen", R"({"substation":0,"tagId":1001})"});
    writer.kernelDropped(5, T0 + 2 * MIN);
    // Falls in the same minute as the 5 before it, so the report must hold one entry of 7, not
    // two.
    writer.kernelDropped(2, T0 + 2 * MIN + 100);
    // Hands what the writer still holds to the record, which has to happen before the record is
    // closed.
    writer.flush();
    // Without the close the run has no recorded end, which is how a killed program leaves it.
    if (close) record.close(T0 + 10 * MIN);
}

TEST(SiteReport, AKnownRunGivesItsFiguresAndVerdicts) {
    const fs::path path = freshPath("known");
    writeRun(path, threeReaders(), true);
    SiteReport r;
    std::string error;
    ASSERT_TRUE(siteReportRead(path.string(), 0, &r, &error)) << error;
    EXPECT_EQ(r.run, 1);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.endedMs - r.startedMs, 10 * MIN);
    ASSERT_EQ(r.readers.size(), 3u);
    const SiteReportReader& a = r.readers[0];
    EXPECT_EQ(a.label, "东门");
    ASSERT_EQ(a.tagsPerMinute.size(), 10u);
    // Minute 0 has tags 1001 and 1002, the latter being heard in even minutes only; minute 1 has
    // 1001 alone.
    EXPECT_EQ(a.tagsPerMinute[0], (std::pair<int64_t, int64_t>{T0 / 1000, 2}));
    EXPECT_EQ(a.tagsPerMinute[1].second, 1);  // 1001 behind two substations is one tag
    // Ten reports from each of the two substations for tag 1001 and five for tag 1002; the tagSeen
    // event adds none.
    EXPECT_EQ(a.reports, 25);
    // -50 (bin 9), -66 (bin 7), -90 (bin 4)
    EXPECT_EQ(a.rssiHistogram[9], 10);
    EXPECT_EQ(a.rssiHistogram[7], 10);
    EXPECT_EQ(a.rssiHistogram[4], 5);
    EXPECT_EQ(a.substationStates.at(1), (std::map<int, int64_t>{{0, 1}, {1, 1}}));
    EXPECT_EQ(a.substationStates.at(2), (std::map<int, int64_t>{{2, 1}}));
    EXPECT_EQ(r.readers[1].dropsByReason,
              (std::map<std::string, int64_t>{{"crc", 1}, {"length", 3}}));
    EXPECT_EQ(r.readers[1].sessions.size(), 2u);
    EXPECT_TRUE(r.readers[2].sessions.empty());
    ASSERT_EQ(r.unknownReaders.size(), 1u);
    EXPECT_EQ(r.unknownReaders[0].name, "dev999");
    EXPECT_EQ(r.unknownReaders[0].address, "127.0.0.1:50000");
    EXPECT_EQ(r.unknownReaders[0].timeMs, T0 + 7 * MIN);
    ASSERT_EQ(r.slowedDown.size(), 1u);
    EXPECT_EQ(r.slowedDown[0].address, "127.0.0.1:50001");
    EXPECT_EQ(r.slowedDown[0].name, "dev003");
    ASSERT_EQ(r.otherDrops.size(), 1u);
    EXPECT_EQ(r.otherDrops[0].reason, "name refused");
    EXPECT_TRUE(r.kernelDropsRecorded);
    ASSERT_EQ(r.kernelDrops.size(), 1u);
    EXPECT_EQ(r.kernelDrops[0].count, 7);

    const json j = json::parse(siteVerdictJson(r, siteVerdictOf(r)));
    EXPECT_EQ(j["site"], "三号矿井");
    EXPECT_EQ(j["passed"], false);
    // Keyed by criterion name, so the checks do not depend on the order in the JSON; each value
    // pairs the outcome with the readers that failed it.
    std::map<std::string, std::pair<bool, json>> criteria;
    for (const json& c : j["criteria"]) criteria[c["criterion"]] = {c["passed"], c["failing"]};
    EXPECT_EQ(criteria["allLoggedIn"], (std::pair<bool, json>{false, {"dev003"}}));
    // dev002 in from 0:01 to 3:00 and 6:00 to the end: 69 %.
    EXPECT_EQ(criteria["uptime"], (std::pair<bool, json>{false, {"dev002", "dev003"}}));
    // dev003 is not listed: it never logged in, so it has no logout to count.
    EXPECT_EQ(criteria["noUnplannedLogout"], (std::pair<bool, json>{false, {"dev002"}}));
    EXPECT_EQ(criteria["expectedTags"], (std::pair<bool, json>{false, {"dev002"}}));
    EXPECT_EQ(criteria["drops"], (std::pair<bool, json>{false, {"dev002"}}));
    EXPECT_EQ(j["readers"][0]["passed"], true);
    // In from 0:01 to 10:00, which is 599 of 600 seconds.
    EXPECT_NEAR(j["readers"][0]["uptimePercent"].get<double>(), 100.0 * 599 / 600, 1e-9);
    // 179 seconds of the first session and 240 of the second make 419.
    EXPECT_NEAR(j["readers"][1]["uptimePercent"].get<double>(), 100.0 * 419 / 600, 1e-9);
    EXPECT_EQ(j["readers"][1]["unplannedLogouts"][0]["reason"], "time-out");
    EXPECT_EQ(j["readers"][1]["worstDropsPerMinute"], 4);
    EXPECT_EQ(j["expectedTags"][0]["bestRssi"], -50);
    EXPECT_EQ(j["expectedTags"][1]["bestRssi"], -65);
    EXPECT_EQ(j["expectedTags"][1]["passed"], false);
    EXPECT_EQ(j["unknownReaders"][0]["name"], "dev999");
    EXPECT_EQ(j["slowedDown"][0]["address"], "127.0.0.1:50001");
    EXPECT_EQ(j["slowedDown"][0]["name"], "dev003");
    EXPECT_EQ(j["kernelDrops"], 7);
    removeRecord(path);
}

// The last run by default, another when asked; a killed run ends at the last
// time it recorded; a record made before the system's drops were kept says so.
TEST(SiteReport, RunsKilledRunsAndOlderRecords) {
    const fs::path path = freshPath("runs");
    Site second = threeReaders();
    second.name = "第二次";
    writeRun(path, threeReaders(), true);
    writeRun(path, second, false);  // killed: never closed
    SiteReport r;
    std::string error;
    ASSERT_TRUE(siteReportRead(path.string(), 0, &r, &error)) << error;
    EXPECT_EQ(r.run, 2);
    EXPECT_EQ(r.runs, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(r.site.name, "第二次");
    EXPECT_FALSE(r.ended);
    EXPECT_EQ(r.endedMs, T0 + 9 * MIN);  // its last tag minute began at 9:00
    // The same report object is used for each read, so what run 2 left in it must be replaced by
    // run 1's values.
    ASSERT_TRUE(siteReportRead(path.string(), 1, &r, &error)) << error;
    EXPECT_EQ(r.site.name, "三号矿井");
    EXPECT_TRUE(r.ended);
    EXPECT_FALSE(siteReportRead(path.string(), 3, &r, &error));
    EXPECT_EQ(error, path.string() + ": holds no run 3");

    sql(path, "DROP TABLE kernel_drop_minute");
    ASSERT_TRUE(siteReportRead(path.string(), 1, &r, &error)) << error;
    EXPECT_FALSE(r.kernelDropsRecorded);
    // Null tells "not recorded" apart from a count of zero.
    EXPECT_TRUE(json::parse(siteVerdictJson(r, siteVerdictOf(r)))["kernelDrops"].is_null());
    // Given again, the older record gains the table.
    {
        SiteRecord record;
        ASSERT_TRUE(record.open(path.string(), second, T0, &error)) << error;
        record.close(T0 + MIN);
    }
    // Run 0 asks for the latest, now the one just added by opening the record again.
    ASSERT_TRUE(siteReportRead(path.string(), 0, &r, &error)) << error;
    EXPECT_TRUE(r.kernelDropsRecorded);
    removeRecord(path);
}

// A file that is not ours, one cut short, a run without its site file and
// events whose detail is no JSON: a clear refusal or a report, never a crash.
TEST(SiteReport, HostileRecordsAreRefusedOrReadSafely) {
    const fs::path foreign = freshPath("foreign");
    std::ofstream(foreign) << "name,label,password\n";
    const fs::path otherDb = freshPath("otherdb");
    // Has a table named run, but not with a record's columns, so the table's name alone must not
    // be enough.
    sql(otherDb, "CREATE TABLE run (x); INSERT INTO run VALUES (1)");
    const fs::path empty = freshPath("empty");
    // SQLite opens a file of no bytes as an empty database, so the refusal has to come from
    // looking at the contents.
    std::ofstream{empty};
    const fs::path cut = freshPath("cut");
    writeRun(cut, threeReaders(), true);
    {
        SiteRecord record;
        std::string error;
        ASSERT_TRUE(record.open(cut.string(), threeReaders(), T0, &error));
        SiteRecordBatch b;
        // Three thousand rows make the file large enough that halving it takes away pages that are
        // in use.
        for (uint32_t tag = 0; tag < 3000; ++tag)
            b.tagMinutes.push_back({"dev001", 0, tag, T0 / 1000, 1, -50, -50, -50, false});
        ASSERT_TRUE(record.write(b, &error)) << error;
        record.close(T0 + MIN);
    }
    // The log goes first, since pages still in it could stand in for those about to be cut off.
    fs::remove(cut.string() + "-wal");
    fs::resize_file(cut, fs::file_size(cut) / 2);
    const fs::path badSite = freshPath("badsite");
    writeRun(badSite, threeReaders(), true);
    // Still well-formed JSON, but site is a number, so the failure comes from reading the site
    // file and its own message is carried in the error.
    sql(badSite, "UPDATE run SET site_file = '{\"site\": 5}'");

    struct Case {
        fs::path path;
        const char* said;
    } cases[] = {
        {foreign, ": not a site record"},
        {otherDb, ": not a site record"},
        {empty, ": not a site record"},
        {cut, ": damaged (cut short?)"},
        {badSite, ": the site file of run 1 cannot be read: run 1: site: "},
        {freshPath("missing"), ": cannot open"},
    };
    for (const Case& c : cases) {
        SiteReport r;
        std::string error;
        EXPECT_FALSE(siteReportRead(c.path.string(), 0, &r, &error)) << c.path;
        // Searching backwards from position 0 tests that the error starts with the path and the
        // text; more may follow.
        EXPECT_EQ(error.rfind(c.path.string() + c.said, 0), 0u) << error;
        removeRecord(c.path);
    }

    const fs::path odd = freshPath("odd");
    writeRun(odd, threeReaders(), true);
    // The details are in turn no JSON, an array, a name that is a number, states that are an
    // object and states that are not integers; the last event and the session name a reader the
    // site does not have.
    sql(odd,
        "INSERT INTO event (run, time_ms, reader, kind, detail) VALUES "
        "(1, 0, '', 'unknownReader', 'not json'), (1, 0, '', 'unknownReader', '[1,2]'), "
        "(1, 0, '', 'unknownReader', '{\"name\": 5}'), (1, 0, 'dev001', 'substations', "
        "'{\"states\": {\"a\": 1}}'), (1, 0, 'dev001', 'substations', '{\"states\": [\"x\", "
        "1.5]}'), "
        "(1, 0, 'nobody', 'substations', '{\"states\": [0]}');"
        "INSERT INTO session (run, reader, address, in_ms, reason) VALUES (1, 'nobody', 'x', 0, "
        "'')");
    SiteReport r;
    std::string error;
    ASSERT_TRUE(siteReportRead(odd.string(), 0, &r, &error)) << error;
    // The run's own dev999 event and the three inserted ones: an unreadable detail does not drop
    // the event.
    EXPECT_EQ(r.unknownReaders.size(), 4u);
    // The inserted events follow dev999 although their time is 0, so the list is in the order of
    // writing, not of time. The raw detail is kept and the name stays empty.
    EXPECT_EQ(r.unknownReaders[1].detail, "not json");
    EXPECT_EQ(r.unknownReaders[1].name, "");
    EXPECT_EQ(r.readers[0].substationStates.at(1).size(), 2u);  // the two well-formed events
    removeRecord(odd);
}

}  // namespace
