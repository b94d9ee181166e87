// harlowen-cli --mqtt against a real broker: Debian's mosquitto on a free
// loopback port with a configuration of the test's own, readersim as the
// reader, and a libmosquitto subscriber that checks topics and payloads.
#include <gtest/gtest.h>
#include <mosquitto.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "freePort.h"
#include "mqttBroker.h"

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;
using namespace mqtttest;

TEST(MqttFeed, ListenPublishesStateEventsAndTagsUnderTheEscapedNameAndItsWillWhenKilled) {
    ScratchDir dir("harlowen-mqtt-listen");
    const int port = freeTcpPort();
    Broker broker(dir.path, anonymousListener(port));
    Subscriber sub(port);
    ASSERT_TRUE(sub.ready());

    // A device name with the topic's wildcards, its separator and a byte that
    // is no UTF-8; a site with a wildcard.
    const std::string name = "a+b#c/d\xff";
    const std::string base = "harlowen/s%2B1/a%2Bb%23c%2Fd%FF/";
    const std::string tool = "harlowen/s%2B1/tool/state";
    const std::string udp = freeUdpPortText();
    auto tool1 = cli({"listen", "--port", udp, "--name", name, "--json", "--duration", "60",
                      "--mqtt", mqttUrl(port), "--mqtt-site", "s+1"});
    EXPECT_TRUE(sub.waitFor(
        tool, [](const Message& m) { return payloadIs(m, "online"); }, 10s));
    Message state;
    ASSERT_TRUE(sub.waitFor(
        base + "state", [](const Message&) { return true; }, 10s, &state));
    EXPECT_EQ(payloadJson(state)["state"], "never") << state.payload;
    EXPECT_TRUE(payloadJson(state)["address"].is_null()) << state.payload;

    SpawnedProgram sim({READERSIM, "connect", "--platform", "127.0.0.1:" + udp, "--name", name,
                        "--tags", "3", "--substations", "3", "--rate", "30", "--duration", "50"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    const json login = nextEvent(*tool1, "login", 15s);
    ASSERT_FALSE(login.is_null());
    // The same object as the event line, byte for byte.
    EXPECT_TRUE(sub.waitFor(
        base + "events", [&](const Message& m) { return m.payload == login.dump(); }, 10s));
    ASSERT_TRUE(sub.waitFor(
        base + "state", [](const Message& m) { return payloadJson(m)["state"] == "in"; }, 10s,
        &state));
    const json in = payloadJson(state);
    EXPECT_EQ(in["since"], login["time"]);
    EXPECT_EQ(in["address"].get<std::string>().rfind("127.0.0.1:", 0), 0u) << state.payload;

    for (int tag : {1001, 1002, 1003})
        EXPECT_TRUE(sub.waitFor(
            base + "events",
            [&](const Message& m) {
                const json e = payloadJson(m);
                return e.value("event", "") == "tagSeen" && e.value("tagId", 0) == tag;
            },
            10s))
            << tag;
    Message tags;
    ASSERT_TRUE(sub.waitFor(
        base + "tags", [](const Message& m) { return payloadJson(m).size() >= 3; }, 10s, &tags));
    const json report = payloadJson(tags)[0];
    for (const char* key : {"tagId", "substation", "rssi", "state", "extra", "time"})
        EXPECT_TRUE(report.contains(key)) << key << " " << tags.payload;
    EXPECT_EQ(report.size(), 6u);

    // A late subscriber gets the retained state and the tool online.
    {
        Subscriber late(port);
        EXPECT_TRUE(late.waitFor(
            base + "state",
            [](const Message& m) { return m.retain && payloadJson(m)["state"] == "in"; }, 5s));
        EXPECT_TRUE(late.waitFor(
            tool, [](const Message& m) { return m.retain && payloadIs(m, "online"); }, 5s));
    }

    tool1->killNow();
    EXPECT_TRUE(sub.waitFor(
        tool, [](const Message& m) { return payloadIs(m, "offline"); }, 10s));
    Subscriber late(port);
    EXPECT_TRUE(late.waitFor(
        tool, [](const Message& m) { return m.retain && payloadIs(m, "offline"); }, 5s));
}

TEST(MqttFeed, DialPublishesUnderTheReadersAddressAndSaysOfflineWhenItEnds) {
    ScratchDir dir("harlowen-mqtt-dial");
    const int port = freeTcpPort();
    Broker broker(dir.path, anonymousListener(port));
    Subscriber sub(port);
    ASSERT_TRUE(sub.ready());
    const std::string reader = freeReaderAddress();
    SpawnedProgram sim(
        {READERSIM, "wait", "--bind", reader, "--tags", "2", "--rate", "20", "--duration", "50"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    auto tool = cli({"dial", "--reader", reader, "--json", "--duration", "60", "--mqtt",
                     mqttUrl(port), "--mqtt-site", "lab"});
    const std::string base = "harlowen/lab/" + reader + "/";
    Message state;
    ASSERT_TRUE(sub.waitFor(
        base + "state", [](const Message& m) { return payloadJson(m)["state"] == "in"; }, 15s,
        &state));
    EXPECT_EQ(payloadJson(state)["address"], reader + ":4099");
    EXPECT_TRUE(sub.waitFor(
        base + "tags", [](const Message& m) { return payloadJson(m).is_array(); }, 10s));

    tool->stop();  // SIGTERM: the tool ends as a quit would
    EXPECT_TRUE(sub.waitFor(
        base + "state", [](const Message& m) { return payloadJson(m)["state"] == "out"; }, 5s));
    EXPECT_TRUE(sub.waitFor(
        "harlowen/lab/tool/state", [](const Message& m) { return payloadIs(m, "offline"); }, 5s));
}

TEST(MqttFeed, BrokerStoppedAndRestartedTheLinkStaysAndWhatWaitedArrives) {
    ScratchDir dir("harlowen-mqtt-restart");
    const int port = freeTcpPort();
    Broker broker(dir.path, anonymousListener(port), true);
    // Its session holds what comes while it is away, so it misses nothing of
    // what the tool hands the broker after the restart, however they race.
    Subscriber sub(port, "harlowen-test-restart");
    ASSERT_TRUE(sub.ready());
    const std::string udp = freeUdpPortText();
    const std::string base = "harlowen/r/dev001/";
    auto tool = cli({"listen", "--port", udp, "--json", "--duration", "60", "--mqtt", mqttUrl(port),
                     "--mqtt-site", "r"});
    SpawnedProgram sim({READERSIM, "connect", "--platform", "127.0.0.1:" + udp, "--tags", "2",
                        "--rate", "20", "--duration", "55"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    ASSERT_TRUE(sub.waitCount(base + "tags", 1, 15s));

    broker.stop();
    ASSERT_TRUE(tool->waitForLine("not reachable", 10s));
    size_t before = 0;
    for (const Message& m : sub.messages()) before += m.topic == base + "tags";
    // Four more seconds of reports wait for the broker.
    for (int i = 0; i < 4; ++i) ASSERT_FALSE(nextEvent(*tool, "tick", 3s).is_null());
    broker.start();
    ASSERT_TRUE(tool->waitForLine("reached again; 0 messages dropped", 40s)) << tool->lastLine();
    // The seconds the broker was away arrive at once, not one a second.
    EXPECT_TRUE(sub.waitCount(base + "tags", before + 4, 2500ms));
    EXPECT_TRUE(sub.waitFor(
        "harlowen/r/tool/state", [](const Message& m) { return payloadIs(m, "online"); }, 5s));
    // The reader's link never noticed.
    for (const std::string& line : tool->lines())
        EXPECT_EQ(line.find("\"logout\""), std::string::npos) << line;
    json tick = nextEvent(*tool, "tick", 3s);
    EXPECT_TRUE(tick.value("loggedIn", false)) << tick.dump();
    // A subscriber that comes now still gets the reader's state.
    Subscriber late(port);
    EXPECT_TRUE(late.waitFor(
        base + "state",
        [](const Message& m) { return m.retain && payloadJson(m)["state"] == "in"; }, 5s));
}

TEST(MqttFeed, PasswordOnlyFromAPrivateFileOrTheEnvironmentNeverTheCommandLine) {
    ScratchDir dir("harlowen-mqtt-login");
    const int open = freeTcpPort(), locked = freeTcpPort();
    writeFile(dir.path / "passwords", "tooluser:s3cret-pw\n",
              fs::perms::owner_read | fs::perms::owner_write);
    std::string out, err;
    ASSERT_EQ(SpawnedProgram({"mosquitto_passwd", "-U", (dir.path / "passwords").string()})
                  .finish(10s, &out, &err),
              0)
        << err;
    Broker broker(dir.path, "per_listener_settings true\n" + anonymousListener(open) + "listener " +
                                std::to_string(locked) +
                                " 127.0.0.1\nallow_anonymous false\npassword_file " +
                                (dir.path / "passwords").string() + "\n");
    Subscriber sub(open);
    ASSERT_TRUE(sub.ready());
    const fs::path secret = dir.path / "mqtt-password";

    // Refused before anything starts: a file others may read, a password in the URL.
    writeFile(secret, "s3cret-pw\n",
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    const std::vector<std::vector<std::string>> refused = {
        {"--mqtt", mqttUrl(locked), "--mqtt-user", "tooluser", "--mqtt-password-file",
         secret.string()},
        {"--mqtt", "mqtt://tooluser:s3cret-pw@127.0.0.1:" + std::to_string(locked)},
        {"--mqtt-user", "tooluser"},  // no broker named
    };
    for (const auto& options : refused) {
        std::vector<std::string> args = {"listen", "--port", freeUdpPortText(), "--duration", "5"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<std::string> argv = {HARLOWEN_CLI};
        argv.insert(argv.end(), args.begin(), args.end());
        SpawnedProgram run(argv);
        out.clear();
        err.clear();
        EXPECT_EQ(run.finish(10s, &out, &err), 2) << options[1];
        EXPECT_EQ(err.find("s3cret"), std::string::npos) << err;
        EXPECT_NE(err.find("harlowen-cli: "), std::string::npos) << err;
    }
    EXPECT_EQ(SpawnedProgram({HARLOWEN_CLI, "listen", "--mqtt", mqttUrl(locked), "--mqtt-user",
                              "tooluser", "--mqtt-password-file", secret.string()})
                  .finish(10s, &out, &err),
              2);
    EXPECT_NE(err.find("too open"), std::string::npos) << err;

    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    auto tool = cli({"listen", "--port", freeUdpPortText(), "--json", "--duration", "30", "--mqtt",
                     mqttUrl(locked), "--mqtt-user", "tooluser", "--mqtt-password-file",
                     secret.string(), "--mqtt-site", "pw"});
    EXPECT_TRUE(sub.waitFor(
        "harlowen/pw/tool/state", [](const Message& m) { return payloadIs(m, "online"); }, 10s));
    // Nowhere in what ps shows of it.
    std::ifstream cmdline("/proc/" + std::to_string(tool->pid()) + "/cmdline", std::ios::binary);
    std::stringstream args;
    args << cmdline.rdbuf();
    EXPECT_FALSE(args.str().empty());
    EXPECT_EQ(args.str().find("s3cret"), std::string::npos);
    SpawnedProgram ps({"ps", "-eo", "args"});
    out.clear();
    ASSERT_EQ(ps.finish(10s, &out, &err), 0);
    EXPECT_NE(out.find("tooluser"), std::string::npos);
    EXPECT_EQ(out.find("s3cret"), std::string::npos);
    tool->stop();

    // From the environment; a wrong one is told and the tool runs on.
    auto env = cli({"listen", "--port", freeUdpPortText(), "--json", "--duration", "30", "--mqtt",
                    mqttUrl(locked), "--mqtt-user", "tooluser", "--mqtt-site", "env"},
                   {"HARLOWEN_MQTT_PASSWORD=s3cret-pw"});
    EXPECT_TRUE(sub.waitFor(
        "harlowen/env/tool/state", [](const Message& m) { return payloadIs(m, "online"); }, 10s));
    auto wrong = cli({"listen", "--port", freeUdpPortText(), "--json", "--duration", "30", "--mqtt",
                      mqttUrl(locked), "--mqtt-user", "tooluser", "--mqtt-site", "wrong"},
                     {"HARLOWEN_MQTT_PASSWORD=guess"});
    EXPECT_TRUE(wrong->waitForLine("not authorised", 10s));
    EXPECT_FALSE(nextEvent(*wrong, "tick", 3s).is_null());
}

namespace {

// openssl with its output kept for the failure message.
void openssl(std::vector<std::string> args) {
    args.insert(args.begin(), "openssl");
    std::string out, err;
    SpawnedProgram p(args);
    ASSERT_EQ(p.finish(30s, &out, &err), 0) << args[1] << ": " << err;
}

// A CA of the test's own (prefix.pem, prefix.key).
void makeCa(const fs::path& dir, const std::string& prefix) {
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", (dir / (prefix + ".key")).string(), "-out",
             (dir / (prefix + ".pem")).string(), "-days", "2", "-subj", "/CN=" + prefix});
}

}  // namespace

TEST(MqttFeed, MqttsChecksTheBrokerWithTheGivenCa) {
    ScratchDir dir("harlowen-mqtt-tls");
    makeCa(dir.path, "site-ca");
    makeCa(dir.path, "other-ca");
    const fs::path key = dir.path / "broker.key", csr = dir.path / "broker.csr",
                   cert = dir.path / "broker.pem", ext = dir.path / "ext.cnf";
    openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key.string(), "-out", csr.string(), "-subj", "/CN=127.0.0.1"});
    writeFile(ext, "subjectAltName=IP:127.0.0.1\n", fs::perms::owner_read | fs::perms::owner_write);
    openssl({"x509", "-req", "-in", csr.string(), "-CA", (dir.path / "site-ca.pem").string(),
             "-CAkey", (dir.path / "site-ca.key").string(), "-CAcreateserial", "-out",
             cert.string(), "-days", "2", "-extfile", ext.string()});
    const int open = freeTcpPort(), tls = freeTcpPort();
    Broker broker(dir.path, anonymousListener(open) + "listener " + std::to_string(tls) +
                                " 127.0.0.1\ncafile " + (dir.path / "site-ca.pem").string() +
                                "\ncertfile " + cert.string() + "\nkeyfile " + key.string() + "\n");
    Subscriber sub(open);
    ASSERT_TRUE(sub.ready());
    const std::string url = "mqtts://127.0.0.1:" + std::to_string(tls);
    auto good =
        cli({"listen", "--port", freeUdpPortText(), "--json", "--duration", "30", "--mqtt", url,
             "--mqtt-cafile", (dir.path / "site-ca.pem").string(), "--mqtt-site", "tls"});
    EXPECT_TRUE(sub.waitFor(
        "harlowen/tls/tool/state", [](const Message& m) { return payloadIs(m, "online"); }, 10s));
    // A broker whose certificate the given CA did not sign is not talked to.
    auto other =
        cli({"listen", "--port", freeUdpPortText(), "--json", "--duration", "30", "--mqtt", url,
             "--mqtt-cafile", (dir.path / "other-ca.pem").string(), "--mqtt-site", "untrusted"});
    EXPECT_TRUE(other->waitForLine("not reachable", 10s));
    EXPECT_FALSE(sub.waitFor(
        "harlowen/untrusted/tool/state", [](const Message&) { return true; }, 1s));
}

namespace {

// The broker's own count of subscriptions (it tells it every second with
// sys_interval 1) reaches n, waiting at most bound.
bool subscriptionsReach(Subscriber& sys, int n, std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    do {
        const std::vector<Message> all = sys.messages();
        if (!all.empty() && all.back().payload == std::to_string(n)) return true;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace

TEST(MqttFeed, CommandsFromTheBrokerReachTheReaderAndEachIsAnsweredTheMalformedChangingNothing) {
    ScratchDir dir("harlowen-mqtt-cmd");
    const int port = freeTcpPort();
    Broker broker(dir.path, anonymousListener(port));
    Subscriber sub(port);
    ASSERT_TRUE(sub.ready());
    const std::string udp = freeUdpPortText();
    const std::string cmd = "harlowen/c/gate%2B1/cmd", result = cmd + "/result";
    auto tool = cli({"listen", "--port", udp, "--name", "gate+1", "--json", "--duration", "60",
                     "--mqtt", mqttUrl(port), "--mqtt-site", "c", "--mqtt-commands"});
    // Subscribed before the tool's first publication.
    ASSERT_TRUE(sub.waitFor(
        "harlowen/c/tool/state", [](const Message& m) { return payloadIs(m, "online"); }, 10s));

    // No reader yet: refused, and not kept for later.
    ASSERT_TRUE(
        sub.publish(cmd, R"({"cmd":"call","substation":0,"tag":3003,"mode":1,"id":"early"})"));
    EXPECT_EQ(resultFor(sub, result, "early", 10s),
              json({{"id", "early"}, {"ok", false}, {"reason", "reader not logged in"}}));

    SpawnedProgram sim({READERSIM, "connect", "--platform", "127.0.0.1:" + udp, "--name", "gate+1",
                        "--tags", "2", "--rate", "10", "--duration", "50"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    ASSERT_FALSE(nextEvent(*tool, "login", 15s).is_null());

    // Each malformed kind is answered with its reason; none reaches the reader.
    const std::vector<std::pair<std::string, std::string>> malformed = {
        {R"({"cmd":"call","substation":0,"tag":2002,"mode":6,"id":1})", "mode must"},
        {R"({"cmd":"call","substation":34,"tag":2002,"mode":1,"id":2})", "substation must"},
        {R"({"cmd":"call","substation":0,"tag":4294967296,"mode":1,"id":3})", "tag must"},
        {R"({"cmd":"ring","tag":2002,"id":4})", "cmd must"},
        {R"({"cmd":"call","substation":0,"tag":2002,"mode":1,"light":1,"id":5})", "unknown field"},
        {R"({"cmd":"sms","substation":0,"tag":2002,"number":1,"text":"\u0e01","id":6})", "U+0E01"},
        {R"({"cmd":"sms","substation":0,"tag":2002,"number":1,"text":")" + std::string(110, 'x') +
             R"(","id":7})",
         "longer than 109"},
    };
    for (const auto& m : malformed) {
        ASSERT_TRUE(sub.publish(cmd, m.first));
        const json id = json::parse(m.first)["id"];
        const json r = resultFor(sub, result, id, 10s);
        EXPECT_EQ(r.value("ok", true), false) << m.first;
        EXPECT_NE(r.value("reason", "").find(m.second), std::string::npos) << r.dump();
    }
    // Without an id to echo: not UTF-8, not JSON, far too long.
    for (const std::string& bad :
         {std::string("{\"cmd\":\"call\",\"tag\":\"\xFF\"}"), std::string("call 0 2002 1"),
          R"({"cmd":"call","substation":0,"tag":2002,"mode":1,"pad":")" + std::string(100000, ' ') +
              "\"}"})
        ASSERT_TRUE(sub.publish(cmd, bad));
    for (const char* reason : {"not UTF-8", "not a JSON object", "longer than 2048"})
        EXPECT_TRUE(sub.waitFor(
            result, [&](const Message& m) { return m.payload.find(reason) != std::string::npos; },
            10s))
            << reason;

    // A call: the reader gets the call frame, the result says so, the reader's
    // answer comes on events.
    ASSERT_TRUE(sub.publish(cmd, R"({"cmd":"call","substation":0,"tag":1001,"mode":3,"id":"c1"})"));
    EXPECT_TRUE(sim.waitForLine("call substation=0 tag=1001 mode=3 length=5", 10s));
    EXPECT_EQ(resultFor(sub, result, "c1", 10s),
              json({{"id", "c1"}, {"ok", true}, {"reason", ""}}));
    EXPECT_TRUE(sub.waitFor(
        "harlowen/c/gate%2B1/events",
        [](const Message& m) { return payloadJson(m).value("event", "") == "callAnswer"; }, 10s));
    // A short message in the reader's code page, then the call ended.
    ASSERT_TRUE(sub.publish(
        cmd,
        "{\"cmd\":\"sms\",\"substation\":0,\"tag\":1001,\"number\":12,\"text\":\"\xE4\xBD\xA0"
        "\xE5\xA5\xBD\",\"id\":9}"));
    EXPECT_TRUE(sim.waitForLine("text=\"\\xC4\\xE3\\xBA\\xC3\"", 10s));
    EXPECT_EQ(resultFor(sub, result, 9, 10s), json({{"id", 9}, {"ok", true}, {"reason", ""}}));
    ASSERT_TRUE(sub.publish(cmd, R"({"cmd":"stop","id":10})"));
    EXPECT_TRUE(sim.waitForLine("call substation=0 tag=1001 mode=255 length=1", 10s));
    EXPECT_EQ(resultFor(sub, result, 10, 10s).value("ok", false), true);

    EXPECT_FALSE(anyLineHas(sim, "tag=2002")) << "a malformed command reached the reader";
    EXPECT_FALSE(anyLineHas(sim, "tag=3003")) << "a refused command was kept";
    EXPECT_TRUE(anyLineHas(sim, "sms substation=0 tag=1001 no=12 "));
    // The link never noticed any of it.
    for (const std::string& line : tool->lines())
        EXPECT_EQ(line.find("\"logout\""), std::string::npos) << line;
}

TEST(MqttFeed, WithoutMqttCommandsNothingIsTakenAndARetainedCommandIsNeverCarriedOut) {
    ScratchDir dir("harlowen-mqtt-nocmd");
    const int port = freeTcpPort();
    Broker broker(dir.path, "sys_interval 1\n" + anonymousListener(port));
    Subscriber sub(port);
    ASSERT_TRUE(sub.ready());
    // Its own subscription and sub's.
    Subscriber sys(port, nullptr, "$SYS/broker/subscriptions/count");
    ASSERT_TRUE(subscriptionsReach(sys, 2, 5s));
    // The reader always listens on port 4099: an address of this test's own.
    const std::string reader = freeReaderAddress();
    const std::string base = "harlowen/lab/" + reader + "/";
    const auto loggedIn = [&] {
        return sub.waitFor(
            base + "state", [](const Message& m) { return payloadJson(m)["state"] == "in"; }, 15s);
    };
    {
        SpawnedProgram sim({READERSIM, "wait", "--bind", reader, "--tags", "1", "--rate", "10",
                            "--duration", "30"});
        ASSERT_TRUE(sim.waitForLine("ready", 10s));
        auto tool = cli({"dial", "--reader", reader, "--json", "--duration", "30", "--mqtt",
                         mqttUrl(port), "--mqtt-site", "lab"});
        ASSERT_TRUE(loggedIn());
        // Left on the topic, as a platform's mistake would leave it.
        ASSERT_TRUE(sub.publish(
            base + "cmd", R"({"cmd":"call","substation":0,"tag":4004,"mode":1,"id":1})", true));
        ASSERT_TRUE(
            sub.publish(base + "cmd", R"({"cmd":"call","substation":0,"tag":4004,"mode":1})"));
        // Two ticks of the tool, then the same again with the option.
        ASSERT_FALSE(nextEvent(*tool, "tick", 3s).is_null());
        ASSERT_FALSE(nextEvent(*tool, "tick", 3s).is_null());
        sim.drain(200ms);
        EXPECT_FALSE(anyLineHas(sim, "call ")) << "a command was taken without --mqtt-commands";
        EXPECT_TRUE(subscriptionsReach(sys, 2, 0ms)) << "the tool subscribed";
        EXPECT_FALSE(sub.waitFor(
            base + "cmd/result", [](const Message&) { return true; }, 0ms));
        tool->stop();
    }
    SpawnedProgram sim(
        {READERSIM, "wait", "--bind", reader, "--tags", "1", "--rate", "10", "--duration", "30"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    auto tool = cli({"dial", "--reader", reader, "--json", "--duration", "30", "--mqtt",
                     mqttUrl(port), "--mqtt-site", "lab", "--mqtt-commands"});
    EXPECT_TRUE(subscriptionsReach(sys, 3, 5s));
    // The retained call comes with the subscription and is refused.
    EXPECT_EQ(resultFor(sub, base + "cmd/result", 1, 10s).value("reason", ""),
              "retained commands are not carried out");
    ASSERT_TRUE(sub.waitFor(
        base + "state",
        [](const Message& m) { return !m.retain && payloadJson(m)["state"] == "in"; }, 15s));
    ASSERT_TRUE(
        sub.publish(base + "cmd", R"({"cmd":"call","substation":1,"tag":5005,"mode":0,"id":2})"));
    EXPECT_TRUE(sim.waitForLine("call substation=1 tag=5005 mode=0 length=5", 10s));
    EXPECT_EQ(resultFor(sub, base + "cmd/result", 2, 10s).value("ok", false), true);
    EXPECT_FALSE(anyLineHas(sim, "tag=4004"));
    sub.publish(base + "cmd", "", true);  // the retained one cleared
}
