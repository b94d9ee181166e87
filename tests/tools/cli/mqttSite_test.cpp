// harlowen-cli site --mqtt against a real broker and readersim site: each
// reader's tree, the broker's commands naming one reader, and two sites on one
// broker (the campus).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "freePort.h"
#include "mqttBroker.h"

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;
using namespace mqtttest;

namespace {

// The site of readers dev001..devN (password pwNNN each) named name, made in
// dir as an engineer does; the spreadsheet is dir/readers.csv.
fs::path makeSite(const fs::path& dir, int readers, const std::string& name) {
    const fs::path csv = dir / "readers.csv";
    {
        std::ofstream out(csv);
        out << "name,label,password\n";
        char b[64];
        for (int i = 1; i <= readers; ++i) {
            std::snprintf(b, sizeof b, "dev%03d,%d 号门,pw%03d\n", i, i, i);
            out << b;
        }
    }
    const fs::path site = dir / "site.json";
    SpawnedProgram init({HARLOWEN_CLI, "site", "init", "--from", csv.string(), "--site",
                         site.string(), "--name", name});
    EXPECT_EQ(init.finish(10s, nullptr, nullptr), 0);
    return site;
}

std::unique_ptr<SpawnedProgram> siteSim(const fs::path& dir, const std::string& udp, int readers,
                                        std::vector<std::string> more = {}) {
    std::vector<std::string> argv = {READERSIM,      "site",
                                     "--platform",   "127.0.0.1:" + udp,
                                     "--readers",    std::to_string(readers),
                                     "--tags",       "3",
                                     "--rate",       "6",
                                     "--names-from", (dir / "readers.csv").string(),
                                     "--duration",   "50"};
    argv.insert(argv.end(), more.begin(), more.end());
    return std::make_unique<SpawnedProgram>(argv);
}

// The next event line of that kind naming reader.
json nextReaderEvent(SpawnedProgram& p, const std::string& event, const std::string& reader,
                     std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
        json e = nextEvent(p, event, 1s);
        if (!e.is_null() && e.value("reader", "") == reader) return e;
    }
    return json();
}

bool stateIs(const Message& m, const char* state) { return payloadJson(m)["state"] == state; }

}  // namespace

TEST(MqttSite, EveryReaderItsTreeTheStateRetainedTheEventsAsTheJsonLinesAndTheWillWhenKilled) {
    ScratchDir dir("harlowen-mqtt-site");
    // The site's name holds the topics' separator and a wildcard.
    const fs::path site = makeSite(dir.path, 3, "北楼/1+2");
    const std::string base = "harlowen/北楼%2F1%2B2/";
    const int port = freeTcpPort();
    Broker broker(dir.path, anonymousListener(port));
    Subscriber sub(port);
    ASSERT_TRUE(sub.ready());
    const std::string udp = freeUdpPortText();
    auto tool = cli({"site", "--site", site.string(), "--port", udp, "--json", "--duration", "60",
                     "--mqtt", mqttUrl(port)});
    EXPECT_TRUE(sub.waitFor(
        base + "tool/state", [](const Message& m) { return payloadIs(m, "online"); }, 10s));
    for (const char* r : {"dev001", "dev002", "dev003"}) {
        Message never;
        ASSERT_TRUE(sub.waitFor(
            base + r + "/state", [](const Message&) { return true; }, 10s, &never))
            << r;
        EXPECT_EQ(payloadJson(never)["state"], "never") << never.payload;
        EXPECT_TRUE(payloadJson(never)["address"].is_null()) << never.payload;
    }

    // dev003 never comes; dev002 logs in again from a new port after 4 s.
    auto sim = siteSim(dir.path, udp, 2, {"--new-port", "dev002:4"});
    ASSERT_TRUE(sim->waitForLine("ready", 15s));
    for (const char* r : {"dev001", "dev002"}) {
        const json in = nextReaderEvent(*tool, "readerIn", r, 15s);
        ASSERT_FALSE(in.is_null()) << r;
        // The same object as the event line, byte for byte, on that reader's topic only.
        EXPECT_TRUE(sub.waitFor(
            base + r + "/events", [&](const Message& m) { return m.payload == in.dump(); }, 10s))
            << in.dump();
        Message state;
        ASSERT_TRUE(sub.waitFor(
            base + r + "/state", [](const Message& m) { return stateIs(m, "in"); }, 10s, &state));
        EXPECT_EQ(payloadJson(state)["since"], in["time"]) << state.payload;
        EXPECT_EQ(payloadJson(state)["address"], in["address"]) << state.payload;
    }
    const json out = nextReaderEvent(*tool, "readerOut", "dev002", 15s);
    ASSERT_FALSE(out.is_null());
    EXPECT_EQ(out["reason"], "logged in again");
    EXPECT_TRUE(sub.waitFor(
        base + "dev002/events", [&](const Message& m) { return m.payload == out.dump(); }, 10s));
    const json again = nextReaderEvent(*tool, "readerIn", "dev002", 15s);
    ASSERT_FALSE(again.is_null());
    EXPECT_NE(again["address"], out["address"]);
    // The state as it now stands: the out and the new in of one moment may be one state.
    EXPECT_TRUE(sub.waitFor(
        base + "dev002/state",
        [&](const Message& m) {
            return stateIs(m, "in") && payloadJson(m)["address"] == again["address"] &&
                   payloadJson(m)["since"] == again["time"];
        },
        10s));

    // Each reader's tags (dev001 1001..1003, dev002 1004..1006) as their
    // events and once a second as one array, under its own name alone.
    const std::map<std::string, std::set<int>> tagsOf = {{"dev001", {1001, 1002, 1003}},
                                                         {"dev002", {1004, 1005, 1006}}};
    for (const auto& [r, tags] : tagsOf) {
        for (int tag : tags)
            EXPECT_TRUE(sub.waitFor(
                base + r + "/events",
                [&](const Message& m) {
                    const json e = payloadJson(m);
                    return e.value("event", "") == "tagSeen" && e.value("tagId", 0) == tag &&
                           e.value("reader", "") == r;
                },
                10s))
                << r << " " << tag;
        Message batch;
        ASSERT_TRUE(sub.waitFor(
            base + r + "/tags", [](const Message& m) { return payloadJson(m).size() >= 2; }, 10s,
            &batch))
            << r;
        for (const json& report : payloadJson(batch)) {
            EXPECT_EQ(tags.count(report.value("tagId", 0)), 1u) << r << " " << batch.payload;
            for (const char* key : {"tagId", "substation", "rssi", "state", "extra", "time"})
                EXPECT_TRUE(report.contains(key)) << key << " " << batch.payload;
        }
    }
    // The second's batches come once a second: about as many as seconds went by.
    tool->drain(200ms);
    std::map<std::string, int> batches;
    for (const Message& m : sub.messages()) {
        EXPECT_EQ(m.topic.rfind(base, 0), 0u) << m.topic;
        EXPECT_EQ(m.topic.find(base + "dev003/events"), std::string::npos) << m.payload;
        EXPECT_EQ(m.topic.find(base + "dev003/tags"), std::string::npos) << m.payload;
        if (m.topic.size() > 5 && m.topic.compare(m.topic.size() - 5, 5, "/tags") == 0)
            ++batches[m.topic];
    }
    const int ticks =
        int(std::count_if(tool->lines().begin(), tool->lines().end(), [](const std::string& l) {
            return l.find("\"event\":\"tick\"") != std::string::npos;
        }));
    for (const auto& [topic, n] : batches) EXPECT_LE(n, ticks + 1) << topic;

    // A subscriber that comes late gets each reader's state and the tool's.
    {
        Subscriber late(port);
        EXPECT_TRUE(late.waitFor(
            base + "dev003/state", [](const Message& m) { return m.retain && stateIs(m, "never"); },
            5s));
        EXPECT_TRUE(late.waitFor(
            base + "dev001/state", [](const Message& m) { return m.retain && stateIs(m, "in"); },
            5s));
        EXPECT_TRUE(late.waitFor(
            base + "tool/state",
            [](const Message& m) { return m.retain && payloadIs(m, "online"); }, 5s));
    }

    tool->killNow();
    EXPECT_TRUE(sub.waitFor(
        base + "tool/state", [](const Message& m) { return payloadIs(m, "offline"); }, 10s));
    Subscriber late(port);
    EXPECT_TRUE(late.waitFor(
        base + "tool/state", [](const Message& m) { return m.retain && payloadIs(m, "offline"); },
        5s));
}

TEST(MqttSite, ACommandReachesOnlyTheReaderItNamesAndTheHostileOnesAreAnsweredChangingNothing) {
    ScratchDir dir("harlowen-mqtt-site-cmd");
    const fs::path site = makeSite(dir.path, 3, "lab");
    const std::string base = "harlowen/lab/";
    const int port = freeTcpPort();
    Broker broker(dir.path, anonymousListener(port));
    Subscriber sub(port);
    ASSERT_TRUE(sub.ready());
    const std::string udp = freeUdpPortText();
    auto tool = cli({"site", "--site", site.string(), "--port", udp, "--json", "--duration", "60",
                     "--mqtt", mqttUrl(port), "--mqtt-commands"});
    // Subscribed before the tool's first publication.
    ASSERT_TRUE(sub.waitFor(
        base + "tool/state", [](const Message& m) { return payloadIs(m, "online"); }, 10s));
    auto sim = siteSim(dir.path, udp, 3);
    ASSERT_TRUE(sim->waitForLine("ready", 15s));
    for (const char* r : {"dev001", "dev002", "dev003"})
        ASSERT_TRUE(sub.waitFor(
            base + r + "/state", [](const Message& m) { return stateIs(m, "in"); }, 15s))
            << r;

    // Each answered with its reason on the topic it came on; none reaches a reader.
    const std::string call2 = R"({"cmd":"call","substation":0,"tag":2002,"mode":1)";
    struct Hostile {
        std::string reader, payload, reason;
    };
    const std::vector<Hostile> hostile = {
        {"dev009", call2 + R"(,"id":"h1"})", "no reader of that name in the site"},
        {"tool", call2 + R"(,"id":"h2"})", "no reader of that name in the site"},
        {"dev001", call2.substr(0, 20), "not a JSON object"},
        {"dev001", R"(["call",0,2002,1])", "not a JSON object"},
        {"dev001", std::string("{\"cmd\":\"call\",\"tag\":\"\xC0\xAF\"}"), "not UTF-8"},
        {"dev002", call2 + R"(,"pad":")" + std::string(200000, 'x') + "\"}", "longer than 2048"},
        {"dev002", R"({"cmd":"sms","substation":0,"tag":2002,"number":1,"text":"\ud800"})",
         "not a JSON object"},
        {"dev003", R"({"cmd":"call","substation":0,"tag":2002,"mode":9,"id":"h8"})", "mode must"},
        {"dev003", R"({"cmd":"call","substation":0,"tag":2002,"mode":1,"id":{"x":1}})", "id must"},
    };
    for (const Hostile& h : hostile) ASSERT_TRUE(sub.publish(base + h.reader + "/cmd", h.payload));
    for (const Hostile& h : hostile)
        EXPECT_TRUE(sub.waitFor(
            base + h.reader + "/cmd/result",
            [&](const Message& m) {
                const json r = payloadJson(m);
                return r.value("ok", true) == false &&
                       r.value("reason", "").find(h.reason) != std::string::npos;
            },
            10s))
            << h.reader << " " << h.payload.substr(0, 60);
    // The id of a command to no reader is echoed, so its sender can tell which it was.
    EXPECT_EQ(
        resultFor(sub, base + "dev009/cmd/result", "h1", 0ms),
        json({{"id", "h1"}, {"ok", false}, {"reason", "no reader of that name in the site"}}));

    // A call to dev002 reaches dev002 and no other reader; the tool went on throughout.
    ASSERT_TRUE(sub.publish(base + "dev002/cmd",
                            R"({"cmd":"call","substation":0,"tag":1004,"mode":3,"id":7})"));
    EXPECT_TRUE(sim->waitForLine("reader dev002: call substation=0 tag=1004 mode=3 length=5", 10s));
    EXPECT_EQ(resultFor(sub, base + "dev002/cmd/result", 7, 10s),
              json({{"id", 7}, {"ok", true}, {"reason", ""}}));
    EXPECT_TRUE(sub.waitFor(
        base + "dev002/events",
        [](const Message& m) { return payloadJson(m).value("event", "") == "callAnswer"; }, 10s));
    ASSERT_TRUE(sub.publish(
        base + "dev003/cmd",
        "{\"cmd\":\"sms\",\"substation\":1,\"tag\":1008,\"number\":12,\"text\":\"\xE4\xBD\xA0"
        "\xE5\xA5\xBD\",\"id\":\"s\"}"));
    EXPECT_TRUE(sim->waitForLine("reader dev003: sms substation=1 tag=1008 no=12 ", 10s));
    EXPECT_EQ(resultFor(sub, base + "dev003/cmd/result", "s", 10s).value("ok", false), true);
    ASSERT_TRUE(sub.publish(base + "dev002/cmd", R"({"cmd":"stop","id":8})"));
    EXPECT_TRUE(
        sim->waitForLine("reader dev002: call substation=0 tag=1004 mode=255 length=1", 10s));
    EXPECT_EQ(resultFor(sub, base + "dev002/cmd/result", 8, 10s).value("ok", false), true);
    ASSERT_FALSE(nextEvent(*tool, "tick", 3s).is_null());

    sim->drain(300ms);
    EXPECT_FALSE(anyLineHas(*sim, "reader dev001: call")) << "a call reached another reader";
    EXPECT_FALSE(anyLineHas(*sim, "reader dev003: call")) << "a call reached another reader";
    EXPECT_FALSE(anyLineHas(*sim, "tag=2002")) << "a refused command reached a reader";
    // No link noticed any of it.
    for (const std::string& line : tool->lines())
        EXPECT_EQ(line.find("\"readerOut\""), std::string::npos) << line;

    // The run ends: every reader out (run ended) and the tool offline, retained.
    tool->stop();
    for (const char* r : {"dev001", "dev002", "dev003"})
        EXPECT_TRUE(sub.waitFor(
            base + r + "/events",
            [](const Message& m) {
                const json e = payloadJson(m);
                return e.value("event", "") == "readerOut" && e.value("reason", "") == "run ended";
            },
            5s))
            << r;
    EXPECT_TRUE(sub.waitFor(
        base + "tool/state", [](const Message& m) { return payloadIs(m, "offline"); }, 5s));
}

// One listener per building, one broker for the campus: one subscriber sees both trees.
TEST(MqttSite, TwoSitesOnOneBrokerOneSubscriberSeesBothTrees) {
    ScratchDir dir("harlowen-mqtt-campus");
    const int port = freeTcpPort();
    Broker broker(dir.path, anonymousListener(port));
    Subscriber campus(port, nullptr, "harlowen/+/+/state");
    ASSERT_TRUE(campus.ready());
    std::vector<std::unique_ptr<SpawnedProgram>> tools, sims;
    for (const char* name : {"北楼", "南楼"}) {
        const fs::path building = dir.path / name;
        fs::create_directories(building);
        // The same device names in both buildings: the site level keeps them apart.
        const fs::path site = makeSite(building, 2, name);
        const std::string udp = freeUdpPortText();
        tools.push_back(cli({"site", "--site", site.string(), "--port", udp, "--json", "--duration",
                             "40", "--mqtt", mqttUrl(port)}));
        ASSERT_TRUE(campus.waitFor(
            std::string("harlowen/") + name + "/tool/state",
            [](const Message& m) { return payloadIs(m, "online"); }, 10s));
        sims.push_back(siteSim(building, udp, 2));
        ASSERT_TRUE(sims.back()->waitForLine("ready", 15s));
    }
    for (const char* name : {"北楼", "南楼"})
        for (const char* r : {"dev001", "dev002"})
            EXPECT_TRUE(campus.waitFor(
                std::string("harlowen/") + name + "/" + r + "/state",
                [](const Message& m) { return stateIs(m, "in"); }, 15s))
                << name << " " << r;
    // The one subscription holds nothing but the states of the two trees.
    std::set<std::string> topics;
    for (const Message& m : campus.messages()) topics.insert(m.topic);
    EXPECT_EQ(topics,
              (std::set<std::string>{"harlowen/北楼/dev001/state", "harlowen/北楼/dev002/state",
                                     "harlowen/北楼/tool/state", "harlowen/南楼/dev001/state",
                                     "harlowen/南楼/dev002/state", "harlowen/南楼/tool/state"}));

    // One building's tool dies: the campus sees which.
    tools[0]->killNow();
    EXPECT_TRUE(campus.waitFor(
        "harlowen/北楼/tool/state", [](const Message& m) { return payloadIs(m, "offline"); }, 10s));
    EXPECT_FALSE(campus.waitFor(
        "harlowen/南楼/tool/state", [](const Message& m) { return payloadIs(m, "offline"); },
        500ms));
}

TEST(MqttSite, BrokerStoppedAndRestartedTheReadersStayInAndTheRecordKeepsWhatWasTold) {
    ScratchDir dir("harlowen-mqtt-site-restart");
    const fs::path site = makeSite(dir.path, 2, "lab");
    const fs::path record = dir.path / "record.sqlite";
    const int port = freeTcpPort();
    Broker broker(dir.path, anonymousListener(port));
    Subscriber sub(port);
    ASSERT_TRUE(sub.ready());
    const std::string udp = freeUdpPortText();
    auto tool = cli({"site", "--site", site.string(), "--port", udp, "--record", record.string(),
                     "--json", "--duration", "60", "--mqtt", mqttUrl(port)});
    auto sim = siteSim(dir.path, udp, 2);
    ASSERT_TRUE(sim->waitForLine("ready", 15s));
    for (const char* r : {"dev001", "dev002"})
        ASSERT_TRUE(sub.waitFor(
            "harlowen/lab/" + std::string(r) + "/state",
            [](const Message& m) { return stateIs(m, "in"); }, 15s))
            << r;

    broker.stop();
    ASSERT_TRUE(tool->waitForLine("not reachable", 10s));
    for (int i = 0; i < 2; ++i) ASSERT_FALSE(nextEvent(*tool, "tick", 3s).is_null());
    broker.start();
    ASSERT_TRUE(tool->waitForLine("reached again", 40s)) << tool->lastLine();
    // The broker lost its retained states with its restart: they are published anew.
    Subscriber late(port);
    for (const char* r : {"dev001", "dev002"})
        EXPECT_TRUE(late.waitFor(
            "harlowen/lab/" + std::string(r) + "/state",
            [](const Message& m) { return m.retain && stateIs(m, "in"); }, 5s))
            << r;
    EXPECT_TRUE(late.waitFor(
        "harlowen/lab/dev001/tags", [](const Message& m) { return payloadJson(m).is_array(); },
        5s));
    // No reader's link noticed.
    for (const std::string& line : tool->lines())
        EXPECT_EQ(line.find("\"readerOut\""), std::string::npos) << line;

    tool->stop();
    std::string out, err;
    SpawnedProgram query({"sqlite3", record.string(),
                          "SELECT detail FROM event WHERE kind = 'broker' ORDER BY time_ms"});
    ASSERT_EQ(query.finish(10s, &out, &err), 0) << err;
    EXPECT_NE(out.find("not reachable"), std::string::npos) << out;
    EXPECT_NE(out.find("reached again"), std::string::npos) << out;
}
