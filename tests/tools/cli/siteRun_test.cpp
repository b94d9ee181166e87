// harlowen-cli site against readersim site over loopback: who was in and out
// and why, as the live JSON tells it and as the record keeps it; the
// commands naming a reader.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "siteRecord.h"
#include "spawnedProgram_posix.h"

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

// A UDP port on 127.0.0.1 that nothing holds now.
std::string freeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        if (s >= 0) close(s);
        return "18990";
    }
    close(s);
    return std::to_string(ntohs(a.sin_port));
}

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

}  // namespace

// Twenty readers: two with a wrong password, one silent for longer than the
// link's time-out of 60 s, and a name not in the site.
TEST(SiteRun, LiveJsonAndRecordAgreeOnWhoWasInAndOutAndWhy) {
    ScratchDir dir("run");
    const fs::path site = makeSite(dir.path, 20);
    const fs::path record = dir.path / "record.sqlite";
    const std::string port = freeLoopbackPort();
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
    json lastTick;
    for (const json& e : events) {
        const std::string kind = e.value("event", "");
        if (kind == "tick") {
            lastTick = e;
            continue;
        }
        EXPECT_TRUE(e.contains("reader")) << e.dump();
        if (kind == "readerIn") ++ins[e["reader"]];
        if (kind == "readerOut") outs.emplace(e["reader"], e["reason"]);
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
}

// call, stop, sms, find and table naming the reader they go to.
TEST(SiteRun, CommandsNameTheirReader) {
    ScratchDir dir("commands");
    const fs::path site = makeSite(dir.path, 3);
    const std::string port = freeLoopbackPort();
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
