// The console tools against each other over loopback: the simulated reader
// logs in to harlowen-cli or is dialled by it, reports tags, and receives a
// call and a short message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harlowenVersion.h"

#include "freePort.h"
#include "spawnedProgram_posix.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The next JSON line with the given event.
json nextEvent(SpawnedProgram& p, const std::string& event, std::chrono::milliseconds within) {
    // Lines that are not JSON and other events are read and dropped, so a caller must ask for
    // events in the order they arrive. The deadline is checked between reads of up to a second
    // each, so the wait can overrun by about that much. A timeout gives a null json, on which
    // value() throws and so fails the test.
    auto until = std::chrono::steady_clock::now() + within;
    std::string line;
    while (std::chrono::steady_clock::now() < until) {
        if (!p.nextLine(&line, 1000ms)) continue;
        json j = json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.value("event", "") == event) return j;
    }
    return json();
}

// Needs a logged-in reader that accepts calls. The ASSERT inside leaves only this function on
// failure, not the test that called it.
void callAndMessage(SpawnedProgram& cli, SpawnedProgram& sim) {
    // Input out of range is answered by the cli with an error event: substation 34 is one above
    // the limit of 33, and mode 7 below is not among the light modes.
    cli.sendLine("call 34 1001 5");
    json e = nextEvent(cli, "error", 5s);
    EXPECT_EQ(e.value("message", ""), "分站号不能大于33");
    cli.sendLine("call 0 1001 7");
    EXPECT_EQ(nextEvent(cli, "error", 5s).value("message", ""), "请选择一种灯模式");

    cli.sendLine("call 0 1001 5");
    EXPECT_TRUE(sim.waitForLine("call substation=0 tag=1001 mode=5 length=5", 5s));
    json answer = nextEvent(cli, "callAnswer", 5s);
    EXPECT_TRUE(answer.value("accepted", false)) << answer.dump();
    EXPECT_TRUE(answer.contains("time")) << answer.dump();
    // Repeated by the one-second timer until stopped.
    EXPECT_TRUE(sim.waitForLine("call substation=0 tag=1001 mode=5 length=5", 3s));
    // Stopping is itself sent to the reader, as a call to the same tag with mode 255 and length 1.
    cli.sendLine("stop");
    EXPECT_TRUE(sim.waitForLine("call substation=0 tag=1001 mode=255 length=1", 5s));

    // 40000 is the highest number accepted and 40001 below is the first refused. The text keeps
    // its inner space, so everything after the number belongs to the message.
    cli.sendLine("sms 2 1003 40000 hello reader");
    ASSERT_TRUE(sim.waitForLine("sms substation=2 tag=1003 no=40000 ", 5s));
    EXPECT_NE(sim.lastLine().find("text=\"hello reader\""), std::string::npos) << sim.lastLine();
    EXPECT_TRUE(nextEvent(cli, "smsAnswer", 5s).value("accepted", false));
    cli.sendLine("sms 2 1003 40001 x");
    EXPECT_EQ(nextEvent(cli, "error", 5s).value("message", ""), "短信编号不能大于40000");
}

}  // namespace

TEST(ConsoleTools, SimulatedReaderLogsInToListeningCli) {
    const std::string port = freeUdpPortText();
    // The cli starts first and runs for 60 seconds against the reader's 50, so the reader does not
    // lose its platform in the middle of the test.
    SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", port, "--json", "--duration", "60"}, {},
                       true);
    SpawnedProgram sim({READERSIM, "connect", "--platform", "127.0.0.1:" + port, "--tags", "6",
                        "--substations", "3", "--rate", "30", "--duration", "50"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    ASSERT_FALSE(nextEvent(cli, "login", 15s).is_null());
    json subs = nextEvent(cli, "substations", 15s);
    ASSERT_TRUE(subs.contains("states"));
    // Three substations are simulated, so number 0 reads 0 while number 33, the highest there is,
    // reads 2.
    EXPECT_EQ(subs["states"][0], 0);
    EXPECT_EQ(subs["states"][33], 2);

    json tick;
    // Tags are reported one after another, so the total climbs over several ticks; ten are allowed
    // for it to reach 6. The assertion after the loop catches a total that never got there.
    for (int i = 0; i < 10; ++i) {
        tick = nextEvent(cli, "tick", 3s);
        if (tick.value("total", 0) == 6) break;
    }
    ASSERT_EQ(tick.value("total", 0), 6) << tick.dump();
    EXPECT_TRUE(tick["loggedIn"].get<bool>());
    EXPECT_EQ(tick["rows"][0]["tagId"], 1001);
    EXPECT_FALSE(tick["rows"][0]["expired"].get<bool>());

    callAndMessage(cli, sim);
}

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed at the end.
struct ScratchDir {
    // The process id keeps parallel test processes apart. Within one process the path is the same
    // each time, so two of these must not exist at once.
    fs::path path = fs::temp_directory_path() / ("harlowen-cli-" + std::to_string(getpid()));
    ScratchDir() {
        // Clears what an earlier process with the same id may have left, so that checks for
        // missing files start from an empty folder.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() { fs::remove_all(path); }
};

// Binary mode keeps "\r\n" as it was written. A file that cannot be opened reads as an empty
// string, which the callers then see as no lines.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns only lines closed by the terminator: "a\nb" split at "\n" gives just "a", so an
// unfinished last line shows up as one too few. Empty lines are kept. The terminator must not be
// empty, or the search would never advance.
std::vector<std::string> linesOf(const std::string& text, const char* end) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t e; (e = text.find(end, at)) != std::string::npos; at = e + std::strlen(end))
        out.push_back(text.substr(at, e - at));
    return out;
}

// ISO 8601 in the zone the programs run in (TZ=CST-8 below).
bool isLocalTime(const json& v) {
    // The whole string must match: whole seconds, no fraction, and an offset of exactly +08:00.
    // Static, so the expression is compiled once for the many calls.
    static const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+08:00)");
    return v.is_string() && std::regex_match(v.get<std::string>(), iso);
}

}  // namespace

// find, export and --log, as the README describes them.
TEST(ConsoleTools, ListeningCliFindsExportsAndLogs) {
    // Declared before the programs, so it is destroyed after them and the folder outlasts the
    // objects that write into it.
    ScratchDir dir;
    const fs::path log = dir.path / "events.log";
    const fs::path csv = dir.path / "tags.csv";
    const std::string port = freeUdpPortText();
    // POSIX writes zones with the sign turned round: CST-8 is eight hours east of Greenwich, which
    // isLocalTime() expects as +08:00.
    SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", port, "--json", "--duration", "60",
                        "--log", log.string()},
                       {"TZ=CST-8"}, true);
    SpawnedProgram sim({READERSIM, "connect", "--platform", "127.0.0.1:" + port, "--tags", "30",
                        "--substations", "2", "--rate", "60", "--duration", "50", "--refuse"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    json login = nextEvent(cli, "login", 15s);
    EXPECT_TRUE(isLocalTime(login["time"])) << login.dump();

    json tick;
    for (int i = 0; i < 10; ++i) {
        tick = nextEvent(cli, "tick", 3s);
        if (tick.value("total", 0) == 30) break;
    }
    ASSERT_EQ(tick.value("total", 0), 30) << tick.dump();
    EXPECT_TRUE(isLocalTime(tick["time"])) << tick.dump();
    for (const json& r : tick["rows"]) {
        EXPECT_TRUE(isLocalTime(r["firstSeen"])) << r.dump();
        EXPECT_TRUE(isLocalTime(r["lastSeen"])) << r.dump();
        // Comparing as text is enough: both have the same fixed width and offset, so alphabetical
        // order is time order.
        EXPECT_LE(r["firstSeen"].get<std::string>(), r["lastSeen"].get<std::string>());
    }

    // The last record lies on the third page.
    const json last = tick["rows"][29];
    // The tag number alone is enough to find a record. The index counts from 0, so the last of 30
    // records has index 29.
    cli.sendLine("find " + std::to_string(last["tagId"].get<uint32_t>()));
    json found = nextEvent(cli, "find", 5s);
    EXPECT_TRUE(found.value("found", false)) << found.dump();
    EXPECT_EQ(found["row"]["index"], 29);
    EXPECT_TRUE(isLocalTime(found["time"]));
    cli.sendLine("find 33 1001");
    // Only two substations are simulated, so tag 1001 has no record under 33. The fallback passed
    // to value() is the wrong answer on purpose: an event without the field fails here instead of
    // passing.
    EXPECT_FALSE(nextEvent(cli, "find", 5s).value("found", true));

    cli.sendLine("export " + csv.string());
    json exported = nextEvent(cli, "export", 5s);
    EXPECT_EQ(exported.value("records", 0), 30) << exported.dump();
    const std::vector<std::string> rows = linesOf(readAll(csv), "\r\n");
    // One header line and 30 records, each closed by "\r\n".
    ASSERT_EQ(rows.size(), 31u);
    // The file opens with the UTF-8 byte order mark, EF BB BF, directly in front of the first
    // column title.
    EXPECT_EQ(rows[0],
              "\xEF\xBB\xBF序号,分站号,卡号,状态,附加数据,最强信号(dB),距离(cm),活跃次数,"
              "首次发现,最后发现,已掉线");
    // The numbering in the file starts at 1, unlike the index in the JSON rows, which starts at 0.
    EXPECT_EQ(rows[1].substr(0, 2), "1,");
    // Four bytes are compared, not two characters: the comma takes one and 否 takes three in UTF-8.
    EXPECT_EQ(rows[1].substr(rows[1].size() - 4), ",否");

    // The parent folder does not exist. The export has to fail with an error event and must not
    // create the folder on the way.
    cli.sendLine("export " + (dir.path / "missing" / "tags.csv").string());
    json failed = nextEvent(cli, "error", 5s);
    EXPECT_NE(failed.value("message", "").find("export failed"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path / "missing"));

    // This reader refuses every call and short message.
    cli.sendLine("call 1 1001 3");
    json call = nextEvent(cli, "callAnswer", 5s);
    EXPECT_FALSE(call.value("accepted", true)) << call.dump();
    EXPECT_TRUE(isLocalTime(call["time"])) << call.dump();
    // Ends the one-second repeats of the call. The stop is answered by the reader too, which the
    // count of callAnswer events below relies on.
    cli.sendLine("stop");
    cli.sendLine("sms 1 1002 7 hi");
    EXPECT_FALSE(nextEvent(cli, "smsAnswer", 5s).value("accepted", true));

    cli.sendLine("quit");
    // The log is read only after the program has ended, when nothing more can be added to it.
    EXPECT_EQ(cli.finish(10s, nullptr, nullptr), 0);
    std::map<std::string, int> events;
    for (const std::string& line : linesOf(readAll(log), "\n")) {
        json j = json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        EXPECT_TRUE(isLocalTime(j["time"])) << line;
        ++events[j.value("event", "")];
        // Only answers to calls and short messages are expected to carry this field, and this
        // reader refuses them all.
        if (j.contains("accepted")) {
            EXPECT_FALSE(j["accepted"].get<bool>()) << line;
        }
    }
    // A lower bound, because the timer may have repeated the call before the stop, and each repeat
    // can bring another answer.
    EXPECT_GE(events["callAnswer"], 2) << "the call and its stop";
    EXPECT_EQ(events["smsAnswer"], 1);
    EXPECT_EQ(events["login"], 1);
    EXPECT_GE(events["substations"], 1);
    // One event per tag at its first sighting, however often the 30 tags report afterwards.
    EXPECT_EQ(events["tagSeen"], 30);
    EXPECT_EQ(events["tick"], 0);  // ticks go to standard output only
}

// Bytes that are not UTF-8, in a file name or a command line, are told
// escaped or refused, and the JSON lines go on.
TEST(ConsoleTools, TextThatIsNotUtf8IsToldEscaped) {
    ScratchDir dir;
    // The byte FF never occurs in UTF-8, so the log's own name is already one that JSON cannot
    // hold as it stands.
    const fs::path log = dir.path / "events\xff.log";
    SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", freeUdpPortText(), "--json", "--duration",
                        "30", "--log", log.string()},
                       {}, true);
    // Two stray bytes, then a sequence cut short.
    cli.sendLine("export " + dir.path.string() + "/t\xff\xfe-\xe4\xbd.csv");
    // The doubled backslashes stand for single ones: the event holds the visible text \xff, four
    // characters for one byte.
    EXPECT_EQ(nextEvent(cli, "export", 5s).value("file", ""),
              dir.path.string() + "/t\\xff\\xfe-\\xe4\\xbd.csv");
    // Escaping is for display only; the file on disk carries the raw bytes.
    EXPECT_TRUE(fs::exists(dir.path / "t\xff\xfe-\xe4\xbd.csv"));
    // C0 80 is an overlong form that UTF-8 forbids, though it looks like a lead byte with its
    // continuation. The folder is missing, so the path comes back inside an error message.
    cli.sendLine("export " + dir.path.string() + "/missing\xff/\xc0\x80.csv");
    const std::string failed = nextEvent(cli, "error", 5s).value("message", "");
    EXPECT_NE(failed.find("export failed"), std::string::npos) << failed;
    EXPECT_NE(failed.find("/missing\\xff/\\xc0\\x80.csv"), std::string::npos) << failed;
    cli.sendLine("\xff\xfe dance");
    EXPECT_EQ(nextEvent(cli, "error", 5s).value("message", ""), "unknown command");
    cli.sendLine("find \xff");
    EXPECT_EQ(nextEvent(cli, "error", 5s).value("message", ""), "标签ID应为十进制数");
    cli.sendLine("quit");
    // A normal exit after all the bad input shows that none of it ended the program.
    EXPECT_EQ(cli.finish(10s, nullptr, nullptr), 0);
    EXPECT_TRUE(fs::exists(log));
}

// On the terminal page (no --json) each answer of the reader shows on the
// status line, and help tells the light modes and that a call repeats.
TEST(ConsoleTools, TerminalPageShowsTheReadersAnswersAndHelp) {
    // Each case runs the same dialogue, once with a reader that accepts and once with one started
    // with --refuse, and names the text expected for the call and for the short message.
    struct {
        bool refuse;
        const char* call;
        const char* sms;
    } cases[] = {{false, "读卡器已接受呼叫", "读卡器已接受短信"},
                 {true, "读卡器拒绝呼叫", "读卡器拒绝短信"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const std::string port = freeUdpPortText();
        SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", port, "--duration", "40"}, {}, true);
        std::vector<std::string> simArgs = {READERSIM, "connect", "--platform", "127.0.0.1:" + port,
                                            "--tags",  "2",       "--duration", "35"};
        if (c.refuse) simArgs.push_back("--refuse");
        SpawnedProgram sim(simArgs);
        ASSERT_TRUE(sim.waitForLine("ready", 10s));
        // The call is typed only once the page shows the reader as connected; "ready" from the
        // reader does not tell that the login is through.
        ASSERT_TRUE(cli.waitForLine("设备状态 已连接", 15s));
        cli.sendLine("call 0 1001 1");
        ASSERT_TRUE(cli.waitForLine(c.call, 5s));
        // The answer has to stand beside the device state on the same line, not replace it.
        EXPECT_NE(cli.lastLine().find("设备状态 已连接"), std::string::npos) << cli.lastLine();
        // Without the stop the call would go on repeating every second, and its answers would mix
        // with that to the short message.
        cli.sendLine("stop");
        cli.sendLine("sms 0 1001 5 hi");
        EXPECT_TRUE(cli.waitForLine(c.sms, 5s));
        cli.sendLine("help");
        EXPECT_TRUE(cli.waitForLine("每秒重发一次，直到 stop", 5s));
        EXPECT_TRUE(cli.waitForLine("1 绿灯+蜂鸣器", 5s));
        cli.sendLine("quit");
        EXPECT_EQ(cli.finish(10s, nullptr, nullptr), 0);
    }
}

TEST(ConsoleTools, UnwritableLogIsReportedOnce) {
    SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", freeUdpPortText(), "--duration", "2",
                        "--log", "/nonexistent-folder/events.log"});
    std::string out, err;
    // A log that cannot be opened does not end the program: it runs its two seconds and exits with
    // 0, with a single line on stderr.
    EXPECT_EQ(cli.finish(10s, &out, &err), 0);
    EXPECT_EQ(linesOf(err, "\n").size(), 1u) << err;
    EXPECT_NE(err.find("cannot open the log"), std::string::npos) << err;
}

TEST(ConsoleTools, TraceShowsTheRefusedDeviceName) {
    const std::string port = freeUdpPortText();
    SpawnedProgram cli(
        {HARLOWEN_CLI, "listen", "--port", port, "--trace", "--json", "--duration", "4"});
    // The first tick shows that the cli is up before the reader dials, so the login request is the
    // first frame in the trace.
    ASSERT_FALSE(nextEvent(cli, "tick", 5s).is_null());
    SpawnedProgram sim({READERSIM, "connect", "--platform", "127.0.0.1:" + port, "--name", "dev002",
                        "--duration", "2"});
    EXPECT_TRUE(sim.waitForLine("login refused result=2", 10s));
    std::string err;
    // Waits for the cli to run out its four seconds, so that err holds the complete trace.
    EXPECT_EQ(cli.finish(10s, nullptr, &err), 0);
    std::vector<json> frames;
    bool traced = false;
    // With --json the trace on stderr is JSON as well, so any line that does not parse fails the
    // test.
    for (const std::string& line : linesOf(err, "\n")) {
        if (line.empty()) continue;
        json j = json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        if (j["event"] == "frame") frames.push_back(j);
        traced = traced || j.value("text", "") == "netCmdCPLoginAck error unknown device name";
    }
    EXPECT_TRUE(traced) << err;
    // Stops here if there are fewer than two frames, since the first two are indexed below: the
    // request, then its answer.
    ASSERT_GE(frames.size(), 2u) << err;
    const json& in = frames[0];
    EXPECT_EQ(in["dir"], "in");
    EXPECT_EQ(in["type"], "CP_LOGIN_REQ");
    EXPECT_EQ(in["code"], 0x20);
    EXPECT_EQ(in["verdict"], "name refused");
    EXPECT_EQ(in["name"], "dev002");
    EXPECT_EQ(in["localPort"], std::stoi(port));
    // Only the address is compared, because the reader's own port is not fixed. The answer further
    // down must go to this same peer, port included.
    EXPECT_EQ(in["peer"].get<std::string>().rfind("127.0.0.1:", 0), 0u);
    const json& out = frames[1];
    EXPECT_EQ(out["dir"], "out");
    EXPECT_EQ(out["type"], "CP_LOGIN_ACK");
    EXPECT_EQ(out["verdict"], "sent");
    EXPECT_EQ(out["peer"], in["peer"]);
    // Pins the complete answer byte for byte, so any change to the frame's layout shows up here.
    EXPECT_EQ(out["bytes"], "51 4b 52 46 04 21 91 f1 00 01 02");
}

// Names typed in the terminal's code page reach the reader's link in its
// own (GBK), and a refused one is shown as the text it is.
TEST(ConsoleTools, ChineseDeviceNamesTravelInTheReadersCodePage) {
    const std::string port = freeUdpPortText();
    // This is the one name the cli accepts. The two readers below differ from each other only in
    // the last character, so a name garbled on the way would not tell them apart properly.
    SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", port, "--name", "读卡器一", "--trace",
                        "--json", "--duration", "6"});
    ASSERT_FALSE(nextEvent(cli, "tick", 5s).is_null());
    SpawnedProgram other({READERSIM, "connect", "--platform", "127.0.0.1:" + port, "--name",
                          "读卡器二", "--duration", "2"});
    EXPECT_TRUE(other.waitForLine("login refused result=2", 10s));
    SpawnedProgram same({READERSIM, "connect", "--platform", "127.0.0.1:" + port, "--name",
                         "读卡器一", "--duration", "2"});
    EXPECT_TRUE(same.waitForLine("login ok", 10s));
    std::string err;
    EXPECT_EQ(cli.finish(10s, nullptr, &err), 0);
    bool refused = false;
    for (const std::string& line : linesOf(err, "\n")) {
        const json j = json::parse(line, nullptr, false);
        // is_object() also rules out lines that failed to parse, on which value() would throw.
        if (j.is_object() && j.value("verdict", "") == "name refused") {
            EXPECT_EQ(j["name"], u8"读卡器二");
            // 读 in GBK, right behind the frame header
            EXPECT_EQ(j["bytes"].get<std::string>().substr(30, 5), "b6 c1");
            refused = true;
        }
    }
    // Guards against passing with no check made: the comparisons above run only if a refused frame
    // was found.
    EXPECT_TRUE(refused) << err;
}

TEST(ConsoleTools, ListeningCliRefusesABusyPort) {
    const std::string port = freeUdpPortText();
    SpawnedProgram first({HARLOWEN_CLI, "listen", "--port", port, "--json", "--duration", "10"});
    // A tick shows that the first program is running and holds the port before the second one
    // tries for it.
    ASSERT_FALSE(nextEvent(first, "tick", 5s).is_null());
    // Has no --duration, so it must end by itself because of the port for finish() to see exit
    // code 3.
    SpawnedProgram second({HARLOWEN_CLI, "listen", "--port", port, "--json"});
    std::string err;
    // A port that will not open, not a usage error.
    EXPECT_EQ(second.finish(10s, nullptr, &err), 3);
    // Compares the whole of stderr, so nothing may be printed beside this one line.
    EXPECT_EQ(err, "harlowen-cli: UDP port " + port + " is in use\n");
}

// A capture file that cannot be created has its own code, not a port's.
TEST(ConsoleTools, ACaptureThatCannotBeCreatedHasItsOwnCode) {
    SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", freeUdpPortText(), "--json", "--duration",
                        "5", "--capture", "/nonexistent/dir/x.pcap"});
    EXPECT_EQ(cli.finish(10s, nullptr, nullptr), 9);
}

// The parameter is the version handed to the simulated reader, so the whole dialogue runs once for
// each.
class DialingCli : public ::testing::TestWithParam<int> {};

TEST_P(DialingCli, DialsTheWaitingReaderAndSeesTagsExpire) {
    const int version = GetParam();
    // The reader always listens on port 4099; each run gets an address of its own.
    const std::string reader = freeReaderAddress();
    // The reader lives for only 12 seconds: long enough for the calls and the message, then its
    // silence lets the tags expire. The cli's 90 seconds leave room for that wait.
    SpawnedProgram sim({READERSIM, "wait", "--bind", reader, "--version", std::to_string(version),
                        "--tags", "4", "--rate", "20", "--duration", "12"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    SpawnedProgram cli({HARLOWEN_CLI, "dial", "--reader", reader, "--json", "--duration", "90"}, {},
                       true);
    ASSERT_FALSE(nextEvent(cli, "login", 15s).is_null());
    EXPECT_TRUE(sim.waitForLine("login ok from 127.0.0.1", 5s));

    json tick;
    for (int i = 0; i < 10; ++i) {
        tick = nextEvent(cli, "tick", 3s);
        if (tick.value("total", 0) == 4) break;
    }
    ASSERT_EQ(tick.value("total", 0), 4) << tick.dump();
    callAndMessage(cli, sim);

    // The reader stops after its duration: its tags expire 30 ticks after
    // their last report.
    ASSERT_EQ(sim.finish(15s, nullptr, nullptr), 0);
    // Forty ticks leave a margin over the 30 a tag needs to expire.
    for (int i = 0; i < 40; ++i) {
        tick = nextEvent(cli, "tick", 3s);
        if (tick.value("offline", 0) == 4) break;
    }
    EXPECT_EQ(tick.value("offline", 0), 4) << tick.dump();
    EXPECT_TRUE(tick["rows"][0]["expired"].get<bool>());
    // An expired tag no longer shows its last distance but 65535, the largest 16-bit value.
    EXPECT_EQ(tick["rows"][0]["distanceCm"], 65535);
}

// Version 3 is not a gap to be filled: readersim refuses it as a usage error, as
// VersionAndUsageErrors checks.
INSTANTIATE_TEST_SUITE_P(Versions, DialingCli, ::testing::Values(2, 4));

// Both console tools print the one table of exit codes in --help.
TEST(ConsoleTools, HelpShowsTheOneExitCodeTable) {
    std::string tables[2];
    const std::string program[] = {HARLOWEN_CLI, SORVANTA_CLI};
    for (int i = 0; i < 2; ++i) {
        SpawnedProgram p({program[i], "--help"});
        std::string out, err;
        EXPECT_EQ(p.finish(10s, &out, &err), 0) << err;
        const size_t at = out.find("Exit codes (sorvanta-cli and harlowen-cli):");
        ASSERT_NE(at, std::string::npos) << out;
        // Cuts from the heading up to the row for code 9, which is not compared. If that row were
        // absent, the huge length would simply take the rest of the text.
        tables[i] = out.substr(at, out.find("\n  9 ", at) - at);
    }
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_NE(tables[0].find("\n  3  a port will not open"), std::string::npos) << tables[0];
}

// Every console program: --version prints "<program> <version>" and exits 0;
// a command line it cannot take exits 2 with one line saying what is wrong,
// before it touches a socket or a port.
TEST(ConsoleTools, VersionAndUsageErrors) {
    // This array and the names below must keep the same order: the number in each Case indexes
    // both.
    const std::string program[] = {READERSIM, HARLOWEN_CLI, SORVANTA_CLI};
    const char* const name[] = {"readersim", "harlowen-cli", "sorvanta-cli"};
    for (int i = 0; i < 3; ++i) {
        SpawnedProgram p({program[i], "--version"});
        std::string out, err;
        EXPECT_EQ(p.finish(10s, &out, &err), 0) << name[i] << err;
        // Compares the whole output, so no banner or extra line may appear around the version.
        EXPECT_EQ(out, std::string(name[i]) + " " + HARLOWEN_VERSION + "\n");
    }

    // Each command line has one thing wrong and is otherwise well formed, so the message can only
    // be about that. Ports 0 and 70000, for example, lie either side of the valid 1 to 65535, and
    // /dev/null serves as a port path that exists.
    struct Case {
        int program;
        std::vector<std::string> args;
        std::string mentions;  // in the one line of stderr
    } cases[] = {
        {0, {}, "subcommand"},
        {0, {"connect", "--platform", "127.0.0.1:9", "--tags", "5000"}, "--tags"},
        {0, {"connect", "--platform", "127.0.0.1"}, "--platform"},
        {0, {"wait", "--bind", "no-address"}, "--bind"},
        {0, {"wait", "--version", "3"}, "--version"},
        {0, {"serial"}, "--device"},
        {0,
         {"connect", "--platform", "127.0.0.1:9", "--password-file", "/nonexistent/pw"},
         "/nonexistent/pw"},
        {1, {"listen", "--port", "70000"}, "--port"},
        {1, {"listen", "--port", "0"}, "--port"},
        {1, {"dial"}, "--reader"},
        {1, {"dial", "--reader", "reader-one"}, "reader-one"},
        {1, {"listen", "--frobnicate"}, "--frobnicate"},
        {1, {"listen", "--password-file", "/nonexistent/pw"}, "/nonexistent/pw"},
        {2, {"info"}, "--port"},
        {2, {"--port", "/dev/null"}, "subcommand"},
        {2, {"--port", "/dev/null", "info", "--colour"}, "--colour"},
        {2, {"--port", "/dev/null", "set"}, "FIELD=VALUE"},
        {2,
         {"--port", "/dev/null", "set", "--password-file", "/nonexistent/pw"},
         "/nonexistent/pw"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = c.args;
        argv.insert(argv.begin(), program[c.program]);
        // The brackets are needed: they join the space to a std::string first, as two plain
        // character pointers cannot be added.
        SCOPED_TRACE(name[c.program] + (" " + c.mentions));
        SpawnedProgram p(argv);
        std::string out, err;
        EXPECT_EQ(p.finish(10s, &out, &err), 2);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // The single line must begin with the program's name and a colon, then mention the
        // offending option or value.
        EXPECT_EQ(err.rfind(std::string(name[c.program]) + ": ", 0), 0u) << err;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    }
}

// Every floating-point option of every console program takes only a finite
// number in its range: nan, infinities, a value that overflows the time it
// becomes and a negative one are usage errors naming the option, before
// anything is opened. The ends of the ranges are taken.
TEST(ConsoleTools, FloatOptionsAreFiniteAndInRange) {
    // The middle field holds the subcommand first and then whatever else it needs, so the option
    // under test is the only thing wrong.
    const struct {
        std::string program;
        std::vector<std::string> before;
        std::string option;
    } options[] = {
        {READERSIM, {"connect", "--platform", "127.0.0.1:9"}, "--duration"},
        {READERSIM, {"wait"}, "--duration"},
        {READERSIM, {"serial", "--device", "/nonexistent/tty"}, "--duration"},
        {READERSIM, {"replay", "/nonexistent/site.pcap"}, "--duration"},
        {READERSIM, {"replay", "/nonexistent/site.pcap"}, "--speed"},
        {HARLOWEN_CLI, {"listen", "--port", "9"}, "--duration"},
        {HARLOWEN_CLI, {"dial", "--reader", "127.0.0.1"}, "--duration"},
    };
    const char* const refused[] = {"nan", "inf", "1e30", "-1"};
    for (const auto& o : options) {
        for (const char* value : refused) {
            std::vector<std::string> argv = o.before;
            // Builds program, subcommand and its arguments, then the option with its value, for
            // example "readersim wait --duration nan".
            argv.insert(argv.begin(), o.program);
            argv.insert(argv.end(), {o.option, value});
            SCOPED_TRACE(o.program + " " + o.before[0] + " " + o.option + " " + value);
            SpawnedProgram p(argv);
            std::string out, err;
            EXPECT_EQ(p.finish(10s, &out, &err), 2) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find(o.option), std::string::npos) << err;
        }
    }
    // In range: the replay goes on to its (missing) file.
    for (const char* speed : {"0.01", "1000"})
        for (const char* duration : {"0", "31622400"}) {
            // Tries all four pairs of range ends; 31622400 seconds is 366 days. Exit code 1
            // instead of 2, with the file's name in the message, shows that the options were
            // accepted and only opening the file failed.
            SpawnedProgram p({READERSIM, "replay", "/nonexistent/site.pcap", "--speed", speed,
                              "--duration", duration});
            std::string out, err;
            EXPECT_EQ(p.finish(10s, &out, &err), 1) << speed << " " << duration << err;
            EXPECT_NE(err.find("/nonexistent/site.pcap"), std::string::npos) << err;
        }
}
