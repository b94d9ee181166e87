// Captures written by harlowen-cli and sorvanta-cli as they run against
// readersim, read back: the frames that passed, with their addresses, ports
// and times; and capinfos, where installed, takes them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fileText.h"
#include "freePort.h"
#include "netFrame.h"
#include "netMessages.h"
#include "pcapFormat.h"
#include "spawnedProgram_posix.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// Runs the command-line tools as separate programs against the simulated reader, lets them write a
// capture, and checks what the pcap parser reads back. Each test has a temporary folder of its own
// for captures, pipes and serial links. Network captures pass through readUdp, which takes the
// IPv4 and UDP headers off; the serial one is compared packet by packet as it stands. The
// simulator's "ready" line is awaited before a test looks for traffic. Addresses are compared in
// host byte order, as in this constant.
constexpr uint32_t kLoopback = 0x7F000001;

// Wall clock in microseconds since the epoch, the unit of the captured times, so that both can be
// compared. The deadlines below use the steady clock instead, which a change of the system time
// does not move.
int64_t wallUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Udp {
    int64_t timeUs;
    uint32_t src, dst;
    uint16_t srcPort, dstPort;
    Bytes payload;
    // The message type is byte 5 of the frame; a payload of five bytes or fewer has none and gives
    // 0.
    uint8_t type() const { return payload.size() > 5 ? payload[5] : 0; }
};

class CaptureCli : public ::testing::Test {
  protected:
    void SetUp() override {
        char d[] = "/tmp/capture-cli-XXXXXX";
        // mkdtemp writes the folder's real name over the X's, so d must be a writable array.
        ASSERT_NE(mkdtemp(d), nullptr);
        dir = d;
    }
    void TearDown() override {
        // rmdir removes only an empty folder, so each file, pipe or link a test makes there must
        // be named here. Names that a test did not use just fail to unlink, which is ignored.
        for (const char* name : {"/net.pcap", "/serial.pcap", "/reader", "/port", "/live"})
            unlink((dir + name).c_str());
        rmdir(dir.c_str());
    }

    // The capture as it is now; fails the test when it does not read.
    std::vector<PcapPacket> read(const std::string& file, uint32_t wantLink) {
        const std::string bytes = fileText(file);
        uint32_t link = 0;
        std::vector<PcapPacket> packets;
        std::string error;
        EXPECT_TRUE(pcapParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &link,
                              &packets, &error))
            << error;
        EXPECT_EQ(link, wantLink);
        return packets;
    }

    std::vector<Udp> readUdp(const std::string& file) {
        std::vector<Udp> out;
        for (const PcapPacket& p : read(file, PCAP_LINKTYPE_IPV4)) {
            // A packet that does not parse fails the test but is still added, with what was filled
            // in, so the indexes stay those of the capture.
            Udp u{p.timeUs, 0, 0, 0, 0, {}};
            const uint8_t* payload = nullptr;
            size_t n = 0;
            EXPECT_TRUE(pcapIpv4UdpParse(p.data.data(), p.data.size(), &u.src, &u.srcPort, &u.dst,
                                         &u.dstPort, &payload, &n));
            if (payload) u.payload.assign(payload, payload + n);
            out.push_back(u);
        }
        return out;
    }

    static void expectCapinfosTakes(const std::string& file) {
        // Without capinfos at this path the check passes silently; the tests do not depend on it.
        if (access("/usr/bin/capinfos", X_OK) != 0) return;
        SpawnedProgram p({"/usr/bin/capinfos", file});
        std::string out, err;
        EXPECT_EQ(p.finish(20s, &out, &err), 0) << err;
    }

    std::string dir;
};

TEST_F(CaptureCli, ListeningCliCapturesTheLinkUpToAKill) {
    const std::string file = dir + "/net.pcap";
    const uint16_t port = freeUdpPort();
    const int64_t began = wallUs();
    // The 60 seconds outlast the test's 15-second wait, so it is the kill that ends the program,
    // with no orderly close of the file.
    SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", std::to_string(port), "--json",
                        "--duration", "60", "--capture", file});
    SpawnedProgram sim({READERSIM, "connect", "--platform", "127.0.0.1:" + std::to_string(port),
                        "--tags", "4", "--rate", "20", "--duration", "40"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));

    // Killed once reports are in the file: it holds every frame up to there.
    std::vector<Udp> got;
    const auto until = std::chrono::steady_clock::now() + 15s;
    auto reports = [&] {
        return std::count_if(got.begin(), got.end(),
                             [](const Udp& u) { return u.type() == CP_TAG_REPORT; });
    };
    // Reads the whole file anew every 200 ms while the tool is still writing it, so the capture
    // has to parse at each of these moments too. The lambda sees the new contents because it holds
    // got by reference.
    while (reports() < 3 && std::chrono::steady_clock::now() < until) {
        usleep(200000);
        got = readUdp(file);
    }
    cli.killNow();
    const int64_t ended = wallUs();
    // Read once more, for frames written between the last poll and the kill. The end time was
    // taken after the kill, so no frame may be later than it.
    got = readUdp(file);
    ASSERT_GE(reports(), 3);

    const uint16_t readerPort = got[0].srcPort;
    std::vector<std::pair<bool, uint8_t>> login;  // (in, type) of the login's frames
    int64_t last = began;
    for (const Udp& u : got) {
        // The destination port gives the direction. With the reader on port 50000, a frame in goes
        // from 50000 to port and a frame out from port to 50000; the checks below swap the ends
        // accordingly.
        const bool in = u.dstPort == port;
        EXPECT_EQ(u.src, kLoopback);
        EXPECT_EQ(u.dst, kLoopback);
        EXPECT_EQ(in ? u.srcPort : u.dstPort, readerPort);
        EXPECT_EQ(in ? u.dstPort : u.srcPort, port);
        // Must stop the test when it fails: the next check reads the first four bytes.
        ASSERT_GE(u.payload.size(), NET_HEADER_LEN);
        EXPECT_EQ(std::string(u.payload.begin(), u.payload.begin() + 4), "QKRF");
        EXPECT_GE(u.timeUs, began);
        last = std::max(last, u.timeUs);
        if (login.size() < 4) login.emplace_back(in, u.type());
    }
    EXPECT_LE(last, ended);
    // The order matters as well as the types: each request of the reader is followed by the tool's
    // answer.
    const std::vector<std::pair<bool, uint8_t>> want = {
        {true, CP_LOGIN_REQ}, {false, CP_LOGIN_ACK}, {true, CP_AUTH_REQ}, {false, CP_AUTH_ACK}};
    EXPECT_EQ(login, want);
    expectCapinfosTakes(file);
}

// The dialing login's password never reaches the file: it is blanked, and
// the frame's CRC made right for what is left. The trace runs beside the
// capture.
TEST_F(CaptureCli, DialingCliCaptureHoldsNoPasswordAndTheTraceRunsBeside) {
    const std::string file = dir + "/net.pcap";
    const std::string reader = freeReaderAddress();
    const uint32_t readerIp = ntohl(inet_addr(reader.c_str()));
    SpawnedProgram sim(
        {READERSIM, "wait", "--bind", reader, "--tags", "2", "--rate", "10", "--duration", "20"},
        {"HARLOWEN_PASSWORD=s3cret-pw"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    SpawnedProgram cli({HARLOWEN_CLI, "dial", "--reader", reader, "--json", "--duration", "4",
                        "--capture", file, "--trace"},
                       {"HARLOWEN_PASSWORD=s3cret-pw"});
    std::string out, err;
    // Waits for the tool to end by itself after its 4 seconds, so the file is complete when it is
    // read.
    ASSERT_EQ(cli.finish(20s, &out, &err), 0) << err;
    EXPECT_NE(err.find("\"LOGIN_REQ\""), std::string::npos) << err.substr(0, 2000);
    EXPECT_NE(err.find("\"TAG_REPORT\""), std::string::npos) << err.substr(0, 2000);

    const std::vector<Udp> got = readUdp(file);
    ASSERT_GE(got.size(), 3u);
    const Udp& login = got[0];
    EXPECT_EQ(login.src, kLoopback);
    EXPECT_EQ(login.dst, readerIp);
    EXPECT_EQ(login.dstPort, 4099);
    ASSERT_EQ(login.type(), LOGIN_REQ);
    ASSERT_EQ(login.payload.size(), NET_HEADER_LEN + NET_LOGIN_REQ_LEN);
    // Builds the frame again from byte 4 of the header and the blanked body. The comparison covers
    // every byte, so a CRC left over from the frame with the password in it would differ.
    Bytes rebuilt(login.payload.size());
    netFrameBuild(rebuilt.data(), login.payload[4], LOGIN_REQ,
                  login.payload.data() + NET_HEADER_LEN, NET_LOGIN_REQ_LEN);
    EXPECT_EQ(rebuilt, login.payload) << "the CRC fits the blanked frame";
    EXPECT_NE(std::find(login.payload.begin(), login.payload.end(), '*'), login.payload.end());
    // Looks for the start of the password only, so a copy cut short is found too, and in all
    // frames, not just the login.
    for (const Udp& u : got) {
        const std::string text(u.payload.begin(), u.payload.end());
        EXPECT_EQ(text.find("s3cret"), std::string::npos);
    }
    // The reader's own frames must be there too, under its address and port, not only what the
    // tool sent.
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const Udp& u) {
        return u.srcPort == 4099 && u.src == readerIp && u.type() == TAG_REPORT;
    }));
    expectCapinfosTakes(file);
}

// The capture is made only once the link is open: a port in use (exit 2) or
// a serial port that does not open (exit 3) leaves an earlier capture as it
// was.
TEST_F(CaptureCli, ALinkThatDoesNotOpenLeavesAnEarlierCapture) {
    const std::string file = dir + "/net.pcap";
    const std::string earlier = "an earlier capture of the user's";
    const uint16_t port = freeUdpPort();
    // Holds the port on all addresses, as sin_addr stays zero. It must stay open until the tool
    // has ended, or the tool could open its link after all.
    const int taken = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the tool starts.
        std::ofstream(file) << earlier;
        SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", std::to_string(port), "--json",
                            "--duration", "5", "--capture", file});
        std::string out, err;
        EXPECT_EQ(cli.finish(20s, &out, &err), 3) << err;  // a port that will not open
        EXPECT_EQ(fileText(file), earlier);
    }
    close(taken);
    {
        const std::string serial = dir + "/serial.pcap";
        std::ofstream(serial) << earlier;
        SpawnedProgram cli(
            {SORVANTA_CLI, "--port", dir + "/no-such-port", "--capture", serial, "info"});
        std::string out, err;
        EXPECT_EQ(cli.finish(20s, &out, &err), 3) << err;
        EXPECT_EQ(fileText(serial), earlier);
    }
}

// A live capture: harlowen-cli streams into a named pipe (which stays one)
// that another program reads as the link runs; with nobody reading it says so
// and ends.
TEST_F(CaptureCli, ListeningCliStreamsIntoAPipe) {
    const std::string fifo = dir + "/live";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const uint16_t port = freeUdpPort();
    {
        SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", std::to_string(port), "--json",
                            "--duration", "5", "--capture", fifo});
        std::string out, err;
        EXPECT_EQ(cli.finish(20s, &out, &err), 9);  // a capture that cannot be made
        EXPECT_NE(err.find("no program reads the pipe"), std::string::npos) << err;
    }
    // Opened before the tool starts, which otherwise finds no reader, as in the run above. Without
    // O_NONBLOCK this open would itself wait for a writer that is not there yet.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    SpawnedProgram cli({HARLOWEN_CLI, "listen", "--port", std::to_string(port), "--json",
                        "--duration", "30", "--capture", fifo});
    SpawnedProgram sim({READERSIM, "connect", "--platform", "127.0.0.1:" + std::to_string(port),
                        "--tags", "2", "--rate", "20", "--duration", "30"});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    std::string bytes;
    std::vector<PcapPacket> got;
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (got.size() < 4 && std::chrono::steady_clock::now() < until) {
        usleep(100000);
        char buf[4096];
        // The global read is named in full because the fixture's read hides it. The loop ends on
        // 0, when no writer has the pipe open, and on -1, when the pipe is empty for now.
        ssize_t n;
        while ((n = ::read(reader, buf, sizeof buf)) > 0) bytes.append(buf, size_t(n));
        uint32_t link = 0;
        std::string error;
        got.clear();
        // A packet may be split between two reads, so everything received so far is parsed from
        // the start each time. The result is not checked, as the last packet may still be
        // incomplete; only the number of packets counts.
        pcapParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &link, &got,
                  &error);
    }
    cli.killNow();
    close(reader);
    ASSERT_GE(got.size(), 4u) << bytes.size() << " bytes read";
    EXPECT_EQ(got[0].data[9], 17) << "UDP";
    struct stat st;
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    // Still a pipe: the tool wrote into it and did not put a regular file in its place.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(CaptureCli, SorvantaCliCapturesTheInfoExchange) {
    const std::string readerEnd = dir + "/reader", toolEnd = dir + "/port";
    const std::string file = dir + "/serial.pcap";
    // Joins two pseudo-terminals, so that what is written to one end comes out at the other: the
    // simulator takes one, the tool the other. Raw mode and no echo keep the bytes unchanged.
    SpawnedProgram socat(
        {"socat", "pty,raw,echo=0,link=" + readerEnd, "pty,raw,echo=0,link=" + toolEnd});
    struct stat st;
    // socat makes the links some time after its start, and both programs open them by name. Waits
    // for both, at most 500 times 10 ms, about 5 seconds.
    for (int i = 0;
         i < 500 && (stat(readerEnd.c_str(), &st) != 0 || stat(toolEnd.c_str(), &st) != 0); ++i)
        usleep(10000);
    SpawnedProgram sim({READERSIM, "serial", "--device", readerEnd});
    ASSERT_TRUE(sim.waitForLine("ready", 10s));
    SpawnedProgram cli({SORVANTA_CLI, "--port", toolEnd, "--capture", file, "info"});
    std::string out, err;
    ASSERT_EQ(cli.finish(20s, &out, &err), 0) << err;

    const std::vector<PcapPacket> got = read(file, PCAP_LINKTYPE_USER0);
    ASSERT_GE(got.size(), 2u);
    const auto header = [](const PcapPacket& p) {
        return Bytes(p.data.begin(), p.data.begin() + 4);
    };
    // Behind the 4-byte header come the frame's four letters, at 4 to 7, and its type at 9, which
    // is byte 5 of the frame as in the network captures. A packet too short for a frame gives an
    // empty string, which matches neither expected value.
    const auto frame = [](const PcapPacket& p) {
        return p.data.size() >= PCAP_SERIAL_HEADER + 10
                   ? std::string(p.data.begin() + 4, p.data.begin() + 8) + char(p.data[9])
                   : std::string();
    };
    // The first header byte tells the direction: 0 for what the tool sent, 1 for what the reader
    // answered.
    EXPECT_EQ(header(got[0]), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(frame(got[0]), std::string("QKNR") + char(1)) << "the info request";
    EXPECT_EQ(header(got[1]), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(frame(got[1]), std::string("QKNR") + char(2)) << "the reader's info";
    expectCapinfosTakes(file);
}

}  // namespace
