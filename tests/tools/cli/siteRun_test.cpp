// harlowen-cli site against readersim site over loopback: who was in and out
// and why, as the live JSON tells it, as the record keeps it and as the report
// reads it; the addresses slowed down; the commands naming a reader; the
// datagrams the system dropped while the run was paused.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "freePort.h"
#include "siteRecord.h"
#include "spawnedProgram_posix.h"
#include "stoppedBurst_posix.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

struct ScratchDir {
    fs::path path;
    explicit ScratchDir(const std::string& what)
        : path(fs::temp_directory_path() /
               ("harlowen-site-" + what + "-" + std::to_string(getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() { fs::remove_all(path); }
};

// The site of readers dev001..devN, password pwNNN each, made as an engineer does.
fs::path makeSite(const fs::path& dir, int readers) {
    const fs::path csv = dir / "readers.csv";
    {
        std::ofstream out(csv);
        out << "name,label,password\n";
        char b[64];
        for (int i = 1; i <= readers; ++i) {
            std::snprintf(b, sizeof b, "dev%03d,%d 号巷道口,pw%03d\n", i, i, i);
            out << b;
        }
    }
    const fs::path site = dir / "site.json";
    SpawnedProgram init({HARLOWEN_CLI, "site", "init", "--from", csv.string(), "--site",
                         site.string(), "--name", "测试站点"});
    EXPECT_EQ(init.finish(10s, nullptr, nullptr), 0);
    return site;
}

std::vector<json> jsonLines(const std::string& text) {
    std::vector<json> out;
    size_t at = 0;
    for (size_t e; (e = text.find('\n', at)) != std::string::npos; at = e + 1) {
        json j = json::parse(text.substr(at, e - at), nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << text.substr(at, e - at);
        if (!j.is_discarded()) out.push_back(std::move(j));
    }
    return out;
}

// The next JSON line with the given event, waiting at most within.
json nextEvent(SpawnedProgram& p, const std::string& event, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    std::string line;
    while (std::chrono::steady_clock::now() < until) {
        if (!p.nextLine(&line, 500ms)) continue;
        json j = json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.value("event", "") == event) return j;
    }
    return json();
}

// Every row of sql over the record, each column as text ("" for NULL).
std::vector<std::vector<std::string>> recordRows(const fs::path& record, const char* sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(record.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << record;
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << ": " << sql;
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(std::move(row));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// An event line's time ("2025-12-16T20:00:01+08:00") as seconds; every line
// of a run has the same offset.
int64_t secondsOf(const json& e) {
    std::tm t{};
    if (std::sscanf(e.value("time", "").c_str(), "%d-%d-%dT%d:%d:%d", &t.tm_year, &t.tm_mon,
                    &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec) != 6)
        return -1;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return int64_t(timegm(&t));
}

// The verdict JSON of `harlowen-cli site report RECORD --json FILE`.
json reportOf(const fs::path& record, const fs::path& file) {
    SpawnedProgram report(
        {HARLOWEN_CLI, "site", "report", record.string(), "--json", file.string()});
    std::string err;
    EXPECT_EQ(report.finish(30s, nullptr, &err), 0) << err;
    std::ifstream in(file);
    return json::parse(in, nullptr, false);
}

}  // namespace

// Twenty readers: two with a wrong password, one silent for longer than the
// link's time-out of 60 s, and a name not in the site.
TEST(SiteRun, LiveJsonAndRecordAgreeOnWhoWasInAndOutAndWhy) {
    ScratchDir dir("run");
    const fs::path site = makeSite(dir.path, 20);
    const fs::path record = dir.path / "record.sqlite";
    const std::string port = freeUdpPortText();
    SpawnedProgram cli({HARLOWEN_CLI, "site", "--site", site.string(), "--port", port, "--record",
                        record.string(), "--json", "--duration", "74"});
    // Its first tick: the port is open, so every reader logs in at its first try.
    ASSERT_TRUE(cli.waitForLine("\"event\":\"tick\"", 10s));
    SpawnedProgram sim(
        {READERSIM,          "site",        "--platform",       "127.0.0.1:" + port,
         "--readers",        "20",          "--tags",           "4",
         "--rate",           "4",           "--names-from",     (dir.path / "readers.csv").string(),
         "--wrong-password", "dev003",      "--wrong-password", "dev004",
         "--silent",         "dev007:3:64", "--duration",       "78"});
    ASSERT_TRUE(sim.waitForLine("ready", 15s));
    SpawnedProgram stranger({READERSIM, "connect", "--platform", "127.0.0.1:" + port, "--name",
                             "dev099", "--duration", "8"});

    std::string out, err;
    ASSERT_EQ(cli.finish(100s, &out, &err), 0) << err;
    std::vector<json> events;
    for (const std::string& line : cli.lines()) events.push_back(json::parse(line));
    for (json& e : jsonLines(out)) events.push_back(std::move(e));
    ASSERT_FALSE(events.empty());

    // Who came in and went out, and why, from the live JSON.
    std::map<std::string, int> ins;
    std::multiset<std::pair<std::string, std::string>> outs;
    std::set<std::string> unknown;
    std::vector<json> slowed, dev007In;
    json lastTick;
    for (const json& e : events) {
        const std::string kind = e.value("event", "");
        if (kind == "tick") {
            lastTick = e;
            continue;
        }
        EXPECT_TRUE(e.contains("reader")) << e.dump();
        if (kind == "readerIn") ++ins[e["reader"]];
        if (kind == "readerIn" && e["reader"] == "dev007") dev007In.push_back(e);
        if (kind == "readerOut") outs.emplace(e["reader"], e["reason"]);
        if (kind == "slowedDown") slowed.push_back(e);
        if (kind == "unknownReader") {
            unknown.insert(e["reader"]);
            EXPECT_EQ(e.value("address", "").rfind("127.0.0.1:", 0), 0u) << e.dump();
        }
    }
    EXPECT_EQ(unknown, std::set<std::string>{"dev099"});
    EXPECT_EQ(ins.count("dev003"), 0u);
    EXPECT_EQ(ins.count("dev004"), 0u);
    EXPECT_EQ(ins.size(), 18u);
    EXPECT_EQ(ins["dev007"], 2) << "logged in again once it spoke again";
    EXPECT_EQ(outs.count({"dev007", "time-out"}), 1u);
    EXPECT_EQ(outs.size(), 19u);  // dev007's time-out, then every reader in at the end
    for (const auto& [reader, n] : ins) EXPECT_EQ(outs.count({reader, "run ended"}), 1u) << reader;

    // A wrong password asks again every 3 s: after 5 wrong answers within a
    // minute its address gets no challenge for that name for a while.
    std::set<std::string> slowedNames;
    for (const json& e : slowed) {
        slowedNames.insert(e.value("reader", ""));
        EXPECT_EQ(e.value("address", "").rfind("127.0.0.1:", 0), 0u) << e.dump();
        EXPECT_GE(e.value("failures", 0), 5) << e.dump();
        EXPECT_GE(e.value("seconds", 0), 30) << e.dump();
    }
    EXPECT_EQ(slowedNames, (std::set<std::string>{"dev003", "dev004"}));
    // Meanwhile the right reader from the same address (its own port) logs in
    // at once: dev007 came back while dev003 or dev004 was held.
    ASSERT_EQ(dev007In.size(), 2u);
    const int64_t back = secondsOf(dev007In[1]);
    bool whileHeld = false;
    for (const json& e : slowed)
        whileHeld =
            whileHeld || (secondsOf(e) <= back && back <= secondsOf(e) + e.value("seconds", 0));
    EXPECT_TRUE(whileHeld) << dev007In[1].dump();

    // The last tick: the readers that never logged in, with their drops.
    ASSERT_TRUE(lastTick.contains("readers")) << lastTick.dump();
    EXPECT_EQ(lastTick["in"], 18);
    EXPECT_EQ(lastTick["never"], 2);
    EXPECT_EQ(lastTick["unknown"], 1);
    for (const json& r : lastTick["readers"]) {
        const bool wrong = r["reader"] == "dev003" || r["reader"] == "dev004";
        EXPECT_EQ(r["state"], wrong ? "never" : "in") << r.dump();
        if (wrong) {
            EXPECT_GT(r["drops"].get<int>(), 0) << r.dump();
        } else {
            // Every tag of the reader in its table, heard now or expired.
            EXPECT_EQ(r["tags"].get<int>() + r["offline"].get<int>(), 4) << r.dump();
        }
    }

    // The record says the same.
    std::string error;
    std::vector<SiteSession> sessions;
    ASSERT_TRUE(siteRecordSessions(record.string(), 1, &sessions, &error)) << error;
    std::map<std::string, int> recordedIns;
    std::multiset<std::pair<std::string, std::string>> recordedOuts;
    for (const SiteSession& s : sessions) {
        ++recordedIns[s.reader];
        EXPECT_GE(s.outMs, s.inMs) << s.reader;
        recordedOuts.emplace(s.reader, s.reason);
    }
    EXPECT_EQ(recordedIns, ins);
    EXPECT_EQ(recordedOuts, outs);
    std::vector<SiteDropMinute> drops;
    ASSERT_TRUE(siteRecordDrops(record.string(), 1, &drops, &error)) << error;
    std::set<std::string> droppedBy;
    for (const SiteDropMinute& d : drops) droppedBy.insert(d.reader + "/" + d.reason);
    EXPECT_TRUE(droppedBy.count("dev003/wrong digest")) << ::testing::PrintToString(droppedBy);
    EXPECT_TRUE(droppedBy.count("dev004/wrong digest")) << ::testing::PrintToString(droppedBy);
    EXPECT_TRUE(droppedBy.count("/unknown device name")) << ::testing::PrintToString(droppedBy);
    std::vector<SiteTagMinute> tags;
    ASSERT_TRUE(siteRecordTagMinutes(record.string(), 1, &tags, &error)) << error;
    std::set<std::string> heard;
    for (const SiteTagMinute& t : tags) heard.insert(t.reader);
    EXPECT_EQ(heard.size(), 18u);
    std::multiset<std::string> recordedSlowed, liveSlowed;
    for (const auto& row : recordRows(record,
                                      "SELECT reader, detail FROM event WHERE run = 1 AND "
                                      "kind = 'slowedDown'")) {
        const json detail = json::parse(row[1], nullptr, false);
        recordedSlowed.insert(row[0] + " " + detail.value("address", "") + " " +
                              std::to_string(detail.value("failures", 0)));
    }
    for (const json& e : slowed)
        liveSlowed.insert(e.value("reader", "") + " " + e.value("address", "") + " " +
                          std::to_string(e.value("failures", 0)));
    EXPECT_EQ(recordedSlowed, liveSlowed);

    // The report reads the same from the record: the two with a wrong password
    // never in, the silent one out once for a reason not the engineer's and
    // back, the name not in the site listed.
    const json verdict = reportOf(record, dir.path / "verdict.json");
    ASSERT_TRUE(verdict.is_object());
    EXPECT_EQ(verdict["passed"], false);
    std::map<std::string, json> failing;
    for (const json& c : verdict["criteria"]) failing[c["criterion"]] = c["failing"];
    EXPECT_EQ(failing["allLoggedIn"], json({"dev003", "dev004"}));
    EXPECT_EQ(failing["noUnplannedLogout"], json({"dev007"}));
    std::map<std::string, int> reportedIns;
    std::multiset<std::pair<std::string, std::string>> reportedUnplanned, liveUnplanned;
    for (const json& r : verdict["readers"]) {
        const std::string name = r["name"];
        EXPECT_EQ(r["loggedIn"], ins.count(name) == 1) << r.dump();
        if (r["logins"].get<int>() > 0) reportedIns[name] = r["logins"];
        for (const json& o : r["unplannedLogouts"]) reportedUnplanned.emplace(name, o["reason"]);
    }
    for (const auto& o : outs)
        if (o.second != "run ended") liveUnplanned.insert(o);
    EXPECT_EQ(reportedIns, ins);
    EXPECT_EQ(reportedUnplanned, liveUnplanned);
    std::set<std::string> reportedUnknown, reportedSlowed;
    for (const json& u : verdict["unknownReaders"]) reportedUnknown.insert(u["name"]);
    for (const json& u : verdict["slowedDown"]) reportedSlowed.insert(u["name"]);
    EXPECT_EQ(reportedUnknown, unknown);
    EXPECT_EQ(reportedSlowed, slowedNames);
    EXPECT_EQ(verdict["slowedDown"].size(), slowed.size());
}

// call, stop, sms, find and table naming the reader they go to.
TEST(SiteRun, CommandsNameTheirReader) {
    ScratchDir dir("commands");
    const fs::path site = makeSite(dir.path, 3);
    const std::string port = freeUdpPortText();
    SpawnedProgram cli({HARLOWEN_CLI, "site", "--site", site.string(), "--port", port, "--json",
                        "--duration", "30"},
                       {}, true);
    ASSERT_TRUE(cli.waitForLine("\"event\":\"tick\"", 10s));
    SpawnedProgram sim({READERSIM, "site", "--platform", "127.0.0.1:" + port, "--readers", "3",
                        "--tags", "3", "--rate", "6", "--names-from",
                        (dir.path / "readers.csv").string(), "--duration", "30"});
    ASSERT_TRUE(sim.waitForLine("ready", 15s));
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(nextEvent(cli, "readerIn", 15s).is_null());
    // Reader 2 reports tags 1004.., reader 3 from 1007.
    json seen;
    do {
        seen = nextEvent(cli, "tagSeen", 10s);
    } while (!seen.is_null() && !(seen["reader"] == "dev002" && seen["tagId"] == 1004));
    ASSERT_FALSE(seen.is_null());

    cli.sendLine("table dev002");
    json table = nextEvent(cli, "table", 5s);
    EXPECT_EQ(table["reader"], "dev002");
    ASSERT_FALSE(table["rows"].empty()) << table.dump();
    EXPECT_EQ(table["rows"][0]["tagId"], 1004);

    cli.sendLine("find 1004");
    json found = nextEvent(cli, "find", 5s);
    EXPECT_TRUE(found.value("found", false)) << found.dump();
    ASSERT_EQ(found["readers"].size(), 1u) << found.dump();
    EXPECT_EQ(found["readers"][0]["reader"], "dev002");
    cli.sendLine("find 99999");
    EXPECT_FALSE(nextEvent(cli, "find", 5s).value("found", true));

    cli.sendLine("call dev002 0 1004 5");
    json answer = nextEvent(cli, "callAnswer", 5s);
    EXPECT_EQ(answer["reader"], "dev002") << answer.dump();
    EXPECT_TRUE(answer.value("accepted", false)) << answer.dump();
    EXPECT_TRUE(sim.waitForLine("reader dev002: call substation=0 tag=1004 mode=5", 5s));
    cli.sendLine("stop dev002");
    EXPECT_TRUE(sim.waitForLine("reader dev002: call substation=0 tag=1004 mode=255", 5s));
    cli.sendLine("sms dev003 1 1008 7 hello");
    json sms = nextEvent(cli, "smsAnswer", 5s);
    EXPECT_EQ(sms["reader"], "dev003") << sms.dump();
    cli.sendLine("call dev009 0 1004 5");
    EXPECT_EQ(nextEvent(cli, "error", 5s).value("message", ""), "站点中没有读卡器 dev009");

    cli.sendLine("quit");
    EXPECT_EQ(cli.finish(10s, nullptr, nullptr), 0);
}

// A run paused while a burst larger than its receive buffer arrives: the
// system's count of what it dropped shows in a later tick, and the record
// keeps it by minute (the report's total is the tick's).
TEST(SiteRun, DatagramsTheSystemDroppedWhilePausedAreTickedAndRecorded) {
    // Far past the half megabyte the listener asks for (the system counts a
    // small datagram as a kilobyte or so of buffer).
    constexpr int kBurst = 20000;
    ScratchDir dir("kernel");
    const fs::path site = makeSite(dir.path, 1);
    const fs::path record = dir.path / "record.sqlite";
    const uint16_t port = freeUdpPort();
    ASSERT_NE(port, 0);
    SpawnedProgram cli(
        {HARLOWEN_CLI, "site", "--site", site.string(), "--port", std::to_string(port), "--record",
         record.string(), "--json", "--duration", "60"},
        {}, true);
    ASSERT_TRUE(cli.waitForLine("\"event\":\"tick\"", 10s));
    EXPECT_EQ(json::parse(cli.lastLine())["kernelDrops"], 0);

    EXPECT_EQ(sendBurstWhileStopped(cli.pid(), port, kBurst), kBurst);

    // A tick or two may have been written before the pause; the count shows
    // within a few.
    int64_t drops = 0;
    for (int i = 0; i < 5 && drops <= 0 && cli.waitForLine("\"event\":\"tick\"", 5s); ++i)
        drops = json::parse(cli.lastLine())["kernelDrops"].get<int64_t>();
    EXPECT_GT(drops, 0);
    EXPECT_LT(drops, kBurst);
    // Two more ticks: nothing more arrives, the count stands.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(cli.waitForLine("\"event\":\"tick\"", 5s));
    EXPECT_EQ(json::parse(cli.lastLine())["kernelDrops"], drops);
    cli.sendLine("quit");
    ASSERT_EQ(cli.finish(20s, nullptr, nullptr), 0);

    const auto rows =
        recordRows(record, "SELECT count(*), sum(count) FROM kernel_drop_minute WHERE run = 1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_GE(std::stoi(rows[0][0]), 1);
    EXPECT_EQ(rows[0][1], std::to_string(drops));
    const json verdict = reportOf(record, dir.path / "verdict.json");
    EXPECT_EQ(verdict["kernelDrops"], drops);
}
