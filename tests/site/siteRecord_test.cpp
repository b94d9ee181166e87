/*
 * Checks that what goes into the SQLite record through SiteRecordWriter comes back from the
 * siteRecord query functions unchanged. The tests follow one path: open a record for a site, hand
 * reports, logins, drops or events to a writer, flush it, close the record, then read it from the
 * path. Tag reports and drops are folded into one row per minute, while logins become sessions
 * with a start and an end. Further tests cover foreign and truncated files, several threads
 * writing at once and a database locked by another connection.
 */
#include "siteRecord.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "siteEvents.h"
#include "siteRecordWriter.h"

namespace {

namespace fs = std::filesystem;

// The second name would end a quoted SQL text if it were pasted into a statement. Reading it back
// intact shows that names are handled as values. At 15 bytes it still fits the limit on names.
Site twoReaders() {
    Site s;
    s.name = "三号矿井";
    s.secretsFile = "secrets.json";
    s.readers = {{"dev001", "东门", {}, {}}, {"d'); DROP TABLE", "西门", {}, {}}};
    return s;
}

// Process id, label and counter together make the path unique; the counter is atomic so that
// concurrent calls cannot draw the same number.
fs::path freshPath(const std::string& what) {
    static std::atomic<int> n{0};
    const fs::path p = fs::temp_directory_path() / ("siteRecord-" + std::to_string(::getpid()) +
                                                    "-" + what + std::to_string(n++) + ".sqlite");
    for (const char* end : {"", "-wal", "-shm"}) fs::remove(p.string() + end);
    return p;
}

void removeRecord(const fs::path& p) {
    for (const char* end : {"", "-wal", "-shm"}) fs::remove(p.string() + end);
}

// Reports as the receive path gives them, folded by the writer over several
// transactions, read back as the minutes a plain fold of them gives.
RC_GTEST_PROP(SiteRecordLaws, TagMinutesWrittenReadBackTheSame, ()) {
    struct Report {
        int reader, substation;
        uint32_t tag;
        int rssi;
        bool low;
        int64_t timeMs;
    };
    // The values are drawn from a small space on purpose: two readers, three tags and five minutes
    // of time, so that several reports can land in one row. The tags include both ends of the
    // 32-bit range. The times start 20 seconds into a minute and therefore touch six different
    // minutes.
    const auto reports = *rc::gen::container<std::vector<Report>>(rc::gen::build<Report>(
        rc::gen::set(&Report::reader, rc::gen::inRange(0, 2)),
        rc::gen::set(&Report::substation, rc::gen::inRange(0, 34)),
        rc::gen::set(&Report::tag, rc::gen::elementOf(std::vector<uint32_t>{0, 7, 4294967295u})),
        rc::gen::set(&Report::rssi, rc::gen::inRange(-128, 128)),
        rc::gen::set(&Report::low, rc::gen::arbitrary<bool>()),
        rc::gen::set(&Report::timeMs, rc::gen::inRange<int64_t>(1700000000000, 1700000300000))));
    const int chunk = *rc::gen::inRange(1, 20);

    const Site site = twoReaders();
    const fs::path path = freshPath("law");
    // The key's order, by reader, substation, tag and minute, is also the order in which the rows
    // are expected back, because the final comparison is of whole lists.
    std::map<std::tuple<std::string, int, uint32_t, int64_t>, SiteTagMinute> model;
    {
        SiteRecord record;
        std::string error;
        RC_ASSERT(record.open(path.string(), site, 0, &error));
        SiteRecordWriter writer(
            record, [](const std::string& why) { RC_FAIL(why); }, 60000);
        for (size_t i = 0; i < reports.size(); ++i) {
            const Report& r = reports[i];
            const std::string& name = site.readers[size_t(r.reader)].name;
            writer.tagReport(name, r.substation, r.tag, r.rssi, r.low, r.timeMs);
            // Start of the minute in seconds, from a time in milliseconds: 1700000059999 / 60000
            // is 28333334, and times 60 that is 1700000040.
            const int64_t minute = r.timeMs / 60000 * 60;
            SiteTagMinute& m = model[{name, r.substation, r.tag, minute}];
            // A new row takes its minimum and maximum from the first report. Starting from 0 would
            // leave the maximum at 0 for readings that are all negative.
            if (m.reports == 0) {
                m = SiteTagMinute{name, r.substation, r.tag, minute, 0, r.rssi, r.rssi, 0, false};
            }
            ++m.reports;
            m.rssiMin = std::min(m.rssiMin, r.rssi);
            m.rssiMax = std::max(m.rssiMax, r.rssi);
            m.rssiSum += r.rssi;
            m.lowBattery = m.lowBattery || r.low;
            // Flushing at intervals of 1 to 19 reports splits a minute over several transactions,
            // so the writer has to merge into a row already stored instead of replacing it.
            if (i % size_t(chunk) == 0) writer.flush();
        }
        writer.flush();
        record.close(1);
    }
    std::vector<SiteTagMinute> back, expected;
    for (auto& [k, m] : model) expected.push_back(m);
    std::string error;
    RC_ASSERT(siteRecordTagMinutes(path.string(), 1, &back, &error));
    // Removed ahead of the last check, which leaves the function when it fails.
    removeRecord(path);
    RC_ASSERT(back == expected);
}

// Writes the same calls twice into one file, as two runs. The times are equal in both, so rows can
// be told apart by the run number alone, and the second open must add to the file without touching
// the first run.
TEST(SiteRecord, SessionsInTheirOrderAndASecondRunAppended) {
    const Site site = twoReaders();
    const std::string path = freshPath("runs").string();
    const std::string odd = site.readers[1].name;
    for (int run = 1; run <= 2; ++run) {
        SiteRecord record;
        std::string error;
        ASSERT_TRUE(record.open(path, site, run * 1000, &error)) << error;
        EXPECT_EQ(record.run(), run);
        SiteRecordWriter writer(record, nullptr, 60000);
        writer.readerIn("dev001", "127.0.0.1:5001", 10);
        // This reader is not logged out before the close, so its session must read back with an
        // end of -1.
        writer.readerIn(odd, "127.0.0.1:5002", 11);
        writer.readerOut("dev001", "time-out", 20);
        // Logged in again within the same second, from a new port.
        writer.readerIn("dev001", "127.0.0.1:5003", 21);
        writer.dropped("", "127.0.0.9:4000", "unknown device", 1699999980000);
        // The last millisecond of the same minute. Both drops share reader, address and reason, so
        // they fold into one row with a count of 2.
        writer.dropped("", "127.0.0.9:4000", "unknown device", 1699999980000 + 59999);
        writer.flush();
        // The session was stored by the flush above without an end, so this has to complete the
        // stored row. It must pick the one opened at 21, not the one already ended at 20.
        writer.readerOut("dev001", "logged in again", 30);
        writer.event({30, "dev001", "readerOut", R"({"reason":"logged in again"})"});
        writer.flush();
        record.close(40);
    }
    std::map<int64_t, std::string> runs;
    std::vector<SiteSession> sessions;
    std::vector<SiteDropMinute> drops;
    std::string error;
    ASSERT_TRUE(siteRecordRuns(path, &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 2u);
    Site asRun;
    // A run keeps its site as site file text, so the usual parser can rebuild it for comparison.
    EXPECT_TRUE(siteFileParse(runs[1], "run", &asRun, &error)) << error;
    EXPECT_EQ(asRun, site);
    for (int64_t run : {1, 2}) {
        ASSERT_TRUE(siteRecordSessions(path, run, &sessions, &error)) << error;
        ASSERT_EQ(sessions.size(), 3u);
        EXPECT_EQ(sessions[0].reader, "dev001");
        EXPECT_EQ(sessions[0].outMs, 20);
        EXPECT_EQ(sessions[0].reason, "time-out");
        EXPECT_EQ(sessions[1].reader, odd);
        EXPECT_EQ(sessions[1].outMs, -1);
        EXPECT_EQ(sessions[2].address, "127.0.0.1:5003");
        EXPECT_EQ(sessions[2].inMs, 21);
        EXPECT_EQ(sessions[2].outMs, 30);
        EXPECT_EQ(sessions[2].reason, "logged in again");
        ASSERT_TRUE(siteRecordDrops(path, run, &drops, &error)) << error;
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].count, 2);
        EXPECT_EQ(drops[0].minute, 1699999980);
    }
    removeRecord(path);
}

// The listener's word that an address was slowed down lands as the event the
// report reads: its kind, the reader, and the address, failures and hold.
TEST(SiteRecord, ASlowedDownAddressIsAnEventOfItsOwnKind) {
    const Site site = twoReaders();
    const std::string path = freshPath("slowed").string();
    const std::string odd = site.readers[1].name;
    {
        SiteRecord record;
        std::string error;
        ASSERT_TRUE(record.open(path, site, 1000, &error)) << error;
        SiteRecordWriter writer(record, nullptr, 60000);
        writer.event(siteSlowedDownEvent(1500, odd, NetAddr{0xC0A80A07, 40001}, 10, 60));
        writer.flush();
        record.close(2000);
    }
    // Read with plain SQL to pin the table, its columns and the kind text themselves.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT time_ms, reader, detail FROM event WHERE kind = "
                                 "'slowedDown'",
                                 -1, &q, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(q, 0), 1500);
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)), odd);
    const auto detail =
        nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(q, 2)));
    EXPECT_EQ(detail, (nlohmann::json{
                          {"address", "192.168.10.7:40001"}, {"failures", 10}, {"seconds", 60}}));
    // A second row would mean the event was stored twice.
    EXPECT_EQ(sqlite3_step(q), SQLITE_DONE);
    // The statement goes first, since sqlite3_close refuses to close while one is still open.
    sqlite3_finalize(q);
    sqlite3_close(db);
    removeRecord(path);
}

// Files that are not a record of ours, or one cut short, are refused with
// what they are; nothing is written into them.
TEST(SiteRecord, AForeignOrCutShortFileIsRefused) {
    const std::string foreign = freshPath("foreign").string();
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before anyone opens it.
    std::ofstream(foreign) << "name,label,password\n";
    const std::string otherDb = freshPath("otherdb").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(otherDb.c_str(), &db), SQLITE_OK);
    // A valid database with a table of its own, so the refusal has to come from looking at the
    // contents and not from SQLite failing to open it.
    sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    const std::string cut = freshPath("cut").string();
    {
        SiteRecord record;
        std::string error;
        ASSERT_TRUE(record.open(cut, twoReaders(), 0, &error)) << error;
        SiteRecordWriter writer(record, nullptr, 60000);
        // Distinct tags give 3000 rows, enough to spread over many pages, so that cutting the file
        // in half takes real data away.
        for (uint32_t tag = 0; tag < 3000; ++tag) writer.tagReport("dev001", 1, tag, -50, false, 0);
        writer.flush();
        record.close(1);
    }
    // Removed so that SQLite cannot restore lost pages from the log.
    fs::remove(cut + "-wal");
    fs::resize_file(cut, fs::file_size(cut) / 2);

    struct Case {
        std::string path;
        const char* said;
    } cases[] = {
        {foreign, ": not a site record"},
        {otherDb, ": not a site record"},
        {cut, ": damaged (cut short?)"},
    };
    for (const Case& c : cases) {
        const auto before = fs::file_size(c.path);
        SiteRecord record;
        std::string error;
        EXPECT_FALSE(record.open(c.path, twoReaders(), 0, &error)) << c.path;
        EXPECT_EQ(error.rfind(c.path + c.said, 0), 0u) << error;
        std::vector<SiteTagMinute> rows;
        // Cleared so that the message from open cannot satisfy the check on the reading function.
        error.clear();
        EXPECT_FALSE(siteRecordTagMinutes(c.path, 1, &rows, &error)) << c.path;
        EXPECT_NE(error.find(c.path + ":"), std::string::npos) << error;
        // An unchanged size shows that neither attempt added tables or rows to the file.
        EXPECT_EQ(fs::file_size(c.path), before) << c.path;
        removeRecord(c.path);
    }
}

// The receive threads of many readers give their reports at once, while the
// writer writes its seconds; none is lost.
TEST(SiteRecord, ReportsFromManyThreadsAreAllRecorded) {
    const Site site = twoReaders();
    const std::string path = freshPath("threads").string();
    SiteRecord record;
    std::string error;
    ASSERT_TRUE(record.open(path, site, 0, &error)) << error;
    {
        SiteRecordWriter writer(record, nullptr, 5);
        std::vector<std::thread> threads;
        // Each thread has a substation of its own, so no two share a row. The times reach 1999 *
        // 30 = 59970 ms, all within one minute, which makes 50 rows of 40 reports for each thread.
        for (int k = 0; k < 4; ++k)
            threads.emplace_back([&writer, k] {
                for (int i = 0; i < 2000; ++i)
                    writer.tagReport(k % 2 ? "dev001" : "d'); DROP TABLE", k, uint32_t(i % 50),
                                     -i % 100, false, int64_t(i) * 30);
            });
        // Flushing before the threads are done would miss their last reports.
        for (std::thread& t : threads) t.join();
        writer.flush();
    }
    record.close(1);
    std::vector<SiteTagMinute> rows;
    ASSERT_TRUE(siteRecordTagMinutes(path, 1, &rows, &error)) << error;
    int64_t held = 0;
    for (const SiteTagMinute& r : rows) held += r.reports;
    EXPECT_EQ(held, 4 * 2000);
    removeRecord(path);
}

// A record someone else holds locked is reported once; the events after it
// are let go and nothing stops.
TEST(SiteRecord, ALockedRecordIsReportedOnceAndTheRunGoesOn) {
    const std::string path = freshPath("locked").string();
    SiteRecord record;
    std::string error;
    ASSERT_TRUE(record.open(path, twoReaders(), 0, &error)) << error;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // An exclusive transaction on a second connection keeps the record from writing until the
    // rollback below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    std::vector<std::string> reported;
    {
        SiteRecordWriter writer(
            record, [&](const std::string& why) { reported.push_back(why); }, 60000);
        // All three rounds meet the lock, but one message is expected: after the first failure the
        // writer gives up recording and says no more.
        for (int second = 0; second < 3; ++second) {
            writer.tagReport("dev001", 1, 7, -40, false, second * 1000);
            writer.readerIn("dev001", "127.0.0.1:5001", second * 1000);
            writer.flush();
        }
        EXPECT_FALSE(writer.recording());
    }
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("locked"), std::string::npos) << reported[0];
    // Releases the lock before the record is closed, so that closing does not run into it as well.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    record.close(1);
    removeRecord(path);
}

}  // namespace
