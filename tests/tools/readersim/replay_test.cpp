// readersim replay against harlowen-cli over loopback: what the listening
// or dialing tool shows after a replay is what the capture held.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "freePort.h"
#include "netFrame.h"
#include "netMessages.h"
#include "netTypes.h"
#include "pcapFormat.h"
#include "spawnedProgram_posix.h"

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kLoopback = 0x7F000001;

struct ScratchDir {
    fs::path path = fs::temp_directory_path() / ("readersim-replay-" + std::to_string(getpid()));
    ScratchDir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() { fs::remove_all(path); }
};

// What a tool's table shows of a tag: substation, state, strongest RSSI, extra bytes.
using TagLine = std::tuple<int, int, int, std::string>;
using Table = std::map<uint32_t, TagLine>;

struct Seen {
    Table tags;
    std::vector<int> substations;
};

TagLine lineOf(const json& row) {
    return {row["substation"].get<int>(), row["state"].get<int>(),
            row["maxRssi"].is_null() ? 0 : row["maxRssi"].get<int>(),
            row["extra"].get<std::string>()};
}

// Reads a tool's tick and substation lines into what it has seen, until
// `period` is over or done says the wait is over.
Seen follow(SpawnedProgram& cli, std::chrono::milliseconds period,
            const std::function<bool(const Seen&)>& done) {
    Seen seen;
    const auto until = std::chrono::steady_clock::now() + period;
    std::string line;
    while (std::chrono::steady_clock::now() < until) {
        if (!cli.nextLine(&line, 200ms)) continue;
        json j = json::parse(line, nullptr, false);
        if (j.is_discarded()) continue;
        const std::string event = j.value("event", "");
        if (event == "substations") seen.substations = j["states"].get<std::vector<int>>();
        if (event != "tick") continue;
        seen.tags.clear();
        for (const json& r : j["rows"]) seen.tags[r["tagId"].get<uint32_t>()] = lineOf(r);
        if (done && done(seen)) break;
    }
    return seen;
}

// Until the table holds `tags` tags and the substation states came (or the
// time is up).
Seen watch(SpawnedProgram& cli, size_t tags, std::chrono::milliseconds within) {
    return follow(cli, within, [tags](const Seen& s) {
        return s.tags.size() >= tags && !s.substations.empty();
    });
}

// The table and substation states of the last tick line within `period`.
Seen lastSeen(SpawnedProgram& cli, std::chrono::milliseconds period) {
    return follow(cli, period, nullptr);
}

// ---- captures built here ------------------------------------------------------

Bytes frame(uint8_t version, uint8_t type, const Bytes& payload) {
    Bytes f(payload.size() + NET_HEADER_LEN);
    netFrameBuild(f.data(), version, type, payload.data(), payload.size());
    return f;
}

struct Tag {
    uint32_t id;
    uint8_t substation;
    uint8_t state;  // top three bits: extra bytes
    int8_t rssi;    // the strongest of its reports
};

const Tag kTags[] = {
    {5001, 0, 0x00, -40},  {5002, 1, 0x01, -55},        {5003, 2, 0x40, -30},
    {5004, 33, 0x00, -70}, {4000000000u, 5, 0x00, -12},
};
const uint8_t kExtra[7] = {0xAB, 0xCD};

// The table a tool shows for kTags.
Table expectedTable() {
    Table t;
    for (const Tag& g : kTags)
        t[g.id] = {g.substation, g.state, g.rssi, g.state >> 5 ? "ab cd" : ""};
    return t;
}

std::vector<int> expectedStates() {
    std::vector<int> s(NET_SUBSTATIONS, 2);
    s[0] = 0;
    s[1] = 0;
    s[2] = 1;
    s[5] = 3;
    return s;
}

struct CaptureWriter {
    uint32_t toolIp, readerIp;
    uint16_t toolPort, readerPort;
    Bytes file = pcapFileHeader(PCAP_LINKTYPE_IPV4);
    int64_t timeUs = 1700000000000000;

    void add(bool fromReader, const Bytes& payload, int64_t afterMs = 20) {
        timeUs += afterMs * 1000;
        Bytes pkt = fromReader ? pcapIpv4Udp(readerIp, readerPort, toolIp, toolPort, payload.data(),
                                             payload.size())
                               : pcapIpv4Udp(toolIp, toolPort, readerIp, readerPort, payload.data(),
                                             payload.size());
        Bytes rec = pcapRecord(timeUs, pkt.data(), pkt.size());
        file.insert(file.end(), rec.begin(), rec.end());
    }
    // Each tag twice, weaker first, with the tool's heartbeat between.
    void reports(uint8_t version, uint8_t type, size_t layout) {
        for (int round = 0; round < 2; ++round)
            for (const Tag& g : kTags) {
                uint8_t p[NET_LAYOUT_V4 + 14];
                size_t n = netTagReportEncode(p, layout, g.id, g.substation, g.state, kExtra,
                                              int8_t(g.rssi - (round ? 0 : 6)));
                add(true, frame(version, type, Bytes(p, p + n)), 150);
            }
    }
    void save(const fs::path& path) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
};

Bytes statesPayload(size_t layout) {
    const std::vector<int> s = expectedStates();
    uint8_t states[NET_SUBSTATIONS];
    for (int i = 0; i < NET_SUBSTATIONS; ++i) states[i] = uint8_t(s[size_t(i)]);
    uint8_t out[NET_LAYOUT_V4 + 1 + NET_SUBSTATIONS];
    return Bytes(out, out + netSubstationListEncode(out, layout, states, NET_SUBSTATIONS));
}

// A reader that logged in to a platform at 10.1.1.1:8800 from elsewhere.
void listeningCapture(const fs::path& path) {
    CaptureWriter w{0x0A010101, 0x0A0101C3, 8800, 6000};
    w.add(true, frame(4, CP_LOGIN_REQ, {'s', 'i', 't', 'e', 0}));
    w.add(false, frame(4, CP_LOGIN_ACK, Bytes(NET_LOGIN_ACK_LEN)));
    w.add(true, frame(4, CP_AUTH_REQ, Bytes(NET_DIGEST_LEN)));
    w.add(false, frame(4, CP_AUTH_ACK, Bytes(NET_AUTH_ACCEPT, NET_AUTH_ACCEPT + 6)));
    w.add(true, frame(4, CP_HEART_BEAT_REQ, statesPayload(NET_LAYOUT_V4)));
    w.reports(4, CP_TAG_REPORT, NET_LAYOUT_V4);
    w.save(path);
}

// A version-2 reader dialled at 4099: its reports in the older layout, its
// states in its heartbeat answers.
void dialingCapture(const fs::path& path) {
    CaptureWriter w{0x0A010101, 0x0A0101C3, 51000, 4099};
    uint8_t login[NET_LOGIN_REQ_LEN];
    netLoginReqEncode(login, "admin", "602417");
    w.add(false, frame(4, LOGIN_REQ, Bytes(login, login + sizeof login)));
    w.add(true, frame(2, LOGIN_ACK, {NET_RESULT_OK}));
    w.add(false, frame(2, HEART_BEAT_REQ, {}));
    w.add(true, frame(2, HEART_BEAT_ACK, statesPayload(NET_LAYOUT_V2)));
    w.reports(2, TAG_REPORT, NET_LAYOUT_V2);
    w.save(path);
}

}  // namespace

TEST(ReadersimReplay, ListeningToolShowsWhatTheCaptureHeld) {
    ScratchDir dir;
    const fs::path cap = dir.path / "site.pcap";
    listeningCapture(cap);
    const std::string port = freeUdpPortText();
    SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", port, "--json", "--duration", "40"});
    SpawnedProgram sim({READERSIM, "replay", cap.string(), "--to", "127.0.0.1:" + port, "--speed",
                        "4", "--duration", "30"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    const Seen seen = watch(cli, std::size(kTags), 20s);
    EXPECT_EQ(seen.tags, expectedTable());
    EXPECT_EQ(seen.substations, expectedStates());
    // Everything sent once, then it ends by itself.
    std::string out;
    EXPECT_EQ(sim.finish(20s, &out, nullptr), 0);
    EXPECT_NE(out.find("reports sent 10"), std::string::npos) << out;
}

TEST(ReadersimReplay, DialingToolShowsWhatAVersion2CaptureHeld) {
    ScratchDir dir;
    const fs::path cap = dir.path / "site.pcap";
    dialingCapture(cap);
    const std::string reader = freeReaderAddress();
    SpawnedProgram sim({READERSIM, "replay", cap.string(), "--bind", reader, "--speed", "4",
                        "--loop", "--duration", "30"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    SpawnedProgram cli({HARLOWEN_CLI, "dial", "--reader", reader, "--json", "--duration", "40"});
    // The tool's first heartbeat to an older reader goes out within 5 s.
    const Seen seen = watch(cli, std::size(kTags), 20s);
    EXPECT_EQ(seen.tags, expectedTable());
    EXPECT_EQ(seen.substations, expectedStates());
}

// Files that are no captures of the link, and options that do not fit the
// capture's role, end readersim with one line on stderr.
TEST(ReadersimReplay, RefusesFilesAndOptionsItCannotUse) {
    ScratchDir dir;
    const fs::path text = dir.path / "notes.txt";
    std::ofstream(text) << "not a capture\n";
    const fs::path listening = dir.path / "listening.pcap";
    listeningCapture(listening);
    const fs::path dialing = dir.path / "dialing.pcap";
    dialingCapture(dialing);
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string mentions;
    } cases[] = {
        {{text.string(), "--to", "127.0.0.1:9"}, 1, text.string()},
        {{(dir.path / "missing.pcap").string(), "--to", "127.0.0.1:9"}, 1, "missing.pcap"},
        {{listening.string()}, 2, "--to"},
        {{listening.string(), "--to", "127.0.0.1"}, 2, "--to"},
        {{listening.string(), "--to", "127.0.0.1:9", "--port", "4100"}, 2, "--port"},
        {{dialing.string(), "--to", "127.0.0.1:9"}, 2, "--to"},
        {{listening.string(), "--to", "127.0.0.1:9", "--speed", "0"}, 2, "--speed"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = c.args;
        argv.insert(argv.begin(), {READERSIM, "replay"});
        SCOPED_TRACE(c.mentions);
        SpawnedProgram p(argv);
        std::string err;
        EXPECT_EQ(p.finish(10s, nullptr, &err), c.exit);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.rfind("readersim: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    }
}

// A simulated reader's link to harlowen-cli, captured by the tool itself,
// replayed four times faster into a second harlowen-cli: both tables and
// substation states agree.
TEST(ReadersimReplay, ReplayOfAToolsOwnCaptureShowsTheSameTable) {
    ScratchDir dir;
    const fs::path cap = dir.path / "link.pcap";
    Seen first;
    {
        const std::string port = freeUdpPortText();
        SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", port, "--json", "--duration", "40",
                            "--capture", cap.string()},
                           {}, true);
        SpawnedProgram sim({READERSIM, "connect", "--platform", "127.0.0.1:" + port, "--tags", "12",
                            "--substations", "5", "--rate", "40", "--duration", "4"});
        ASSERT_TRUE(sim.waitForLine("ready", 10s));
        ASSERT_EQ(sim.finish(15s, nullptr, nullptr), 0);
        first = lastSeen(cli, 2500ms);
        cli.sendLine("quit");
        ASSERT_EQ(cli.finish(10s, nullptr, nullptr), 0);
    }
    ASSERT_EQ(first.tags.size(), 12u);
    ASSERT_EQ(first.substations.size(), size_t(NET_SUBSTATIONS));

    const std::string port = freeUdpPortText();
    SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", port, "--json", "--duration", "40"});
    SpawnedProgram sim(
        {READERSIM, "replay", cap.string(), "--to", "127.0.0.1:" + port, "--speed", "4"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    ASSERT_EQ(sim.finish(20s, nullptr, nullptr), 0);
    const Seen second = lastSeen(cli, 2500ms);
    EXPECT_EQ(second.tags, first.tags);
    EXPECT_EQ(second.substations, first.substations);
}
