// Tag-report ingest of the listening role over loopback, beside a bare
// receive loop on the same socket setup as the limit, and the registry alone.
// Bounded in count and time; sends to 127.0.0.1 only.
// --log FILE also runs the engine with the event log on, written as the test
// tools write it (a look at the registry every 100 ms, lines appended).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "eventLog.h"
#include "netFrame.h"
#include "netListen.h"
#include "netMessages.h"
#include "netReports.h"
#include "netSocket.h"
#include "tagClock.h"
#include "tagRegistry.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kLoopback = 0x7F000001;

// Builds one frame per tag ahead of the timed runs, so blast spends no time on encoding. Ids start
// at 100000 and step by 7919: i = 2 gives 115838.
std::vector<std::vector<uint8_t>> reportFrames(int tags) {
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < tags; ++i) {
        uint8_t p[NET_LAYOUT_V4 + 14];
        size_t len = netTagReportEncode(p, NET_LAYOUT_V4, 100000u + uint32_t(i) * 7919u,
                                        uint8_t(i % 34), 0x20, p, int8_t(-40 - i % 30));
        std::vector<uint8_t> f(len + NET_HEADER_LEN);
        netFrameBuild(f.data(), NET_VERSION_4, CP_TAG_REPORT, p, len);
        frames.push_back(f);
    }
    return frames;
}

// Sends count reports to `to`, at `rate` per second (0: as fast as it can).
void blast(NetAddr to, const std::vector<std::vector<uint8_t>>& frames, int count, int rate) {
    NetSocket s = netSocketOpen();
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const auto& f = frames[size_t(i) % frames.size()];
        netSocketSendTo(s, f.data(), f.size(), to);
        // The pace is corrected after every 100 datagrams. Each due time is counted from start, so
        // a late wake-up does not add to the next: at 20000 per second, i = 99 is due at 100 *
        // 1000000 / 20000 = 5000 microseconds. The 64-bit cast matters, as 200000 * 1000000
        // overflows 32 bits.
        if (rate > 0 && i % 100 == 99) {
            auto due = start + std::chrono::microseconds(int64_t(i + 1) * 1000000 / rate);
            std::this_thread::sleep_until(due);
        }
    }
    netSocketClose(s);
}

struct Result {
    int sent;
    int received;
    double seconds;
    double perSecond() const { return received / seconds; }
};

// Receives on the calling thread while a second thread sends. Nothing is decoded: each receive
// that returns bytes counts as one report.
Result bareLoop(const std::vector<std::vector<uint8_t>>& frames, int count, int rate) {
    NetSocket s = netSocketOpen();
    netSocketBind(s, NetAddr{kLoopback, 0});
    netSocketSetSendBuffer(s, 0x80000);
    netSocketSetRecvBuffer(s, 0x80000);
    NetAddr local{};
    // Binding to port 0 let the system pick a free port, which has to be read back before the
    // sender can aim at it.
    netSocketLocalAddr(s, &local);
    local.ip = kLoopback;
    std::atomic<bool> done{false};
    auto start = Clock::now();
    std::thread sender([&] {
        blast(local, frames, count, rate);
        done = true;
    });
    int received = 0;
    uint8_t buf[NET_RX_BUF_LEN];
    auto last = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(30)) {
        NetAddr from{};
        int n = netSocketRecvFrom(s, buf, sizeof buf, &from, 50);
        if (n > 0) {
            ++received;
            last = Clock::now();
        } else if (done) {
            // Reached when a receive brought nothing and the sender has finished; a gap in a paced
            // run alone does not end the loop.
            break;
        }
    }
    sender.join();
    netSocketClose(s);
    // Time stops at the last datagram, so the idle wait that ends the loop does not lower the
    // rate.
    return Result{count, received, std::chrono::duration<double>(last - start).count()};
}

// Sums activeCount over a snapshot of the registry; engineLoop takes the sum as the number of
// reports received.
int accepted() {
    std::vector<TagRow> rows;
    tagRegistrySnapshot(rows);
    int sum = 0;
    for (const TagRow& r : rows) sum += r.activeCount;
    return sum;
}

// A reader that logs in to the engine so its reports are taken.
bool logIn(uint16_t port) {
    NetSocket s = netSocketOpen();
    netSocketBind(s, NetAddr{kLoopback, 0});
    NetAddr engine{kLoopback, port};
    uint8_t f[NET_RX_BUF_LEN];
    const char name[] = "dev001";
    // Length 7 is the six characters and the terminating null.
    size_t n = netFrameBuild(f, 4, CP_LOGIN_REQ, reinterpret_cast<const uint8_t*>(name), 7);
    netSocketSendTo(s, f, n, engine);
    NetAddr from{};
    int got = netSocketRecvFrom(s, f, sizeof f, &from, 2000);
    if (got != int(NET_HEADER_LEN + NET_LOGIN_ACK_LEN)) return false;
    uint8_t field[32], digest[16];
    netCopyField(field, sizeof field, "602417");
    netAuthDigest(f + NET_HEADER_LEN + 1, field, digest);
    // The digest had to be taken first: building this frame overwrites f, which still held the
    // ack.
    n = netFrameBuild(f, 4, CP_AUTH_REQ, digest, 16);
    netSocketSendTo(s, f, n, engine);
    got = netSocketRecvFrom(s, f, sizeof f, &from, 2000);
    netSocketClose(s);
    // The engine answers before it marks the reader logged in.
    for (int i = 0; i < 200 && got > 0 && !netLoggedIn(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The wait above gives up after 200 sleeps of 5 ms, about a second, so the state is asked once
    // more.
    return got > 0 && netLoggedIn();
}

// Sends on the calling thread, then watches the registry's total until two looks 100 ms apart
// agree. The reset comes first so that the total belongs to this run.
Result engineLoop(const std::vector<std::vector<uint8_t>>& frames, int count, int rate,
                  uint16_t port) {
    tagRegistryReset();
    auto start = Clock::now();
    blast(NetAddr{kLoopback, port}, frames, count, rate);
    // Let the receive thread drain what is queued.
    int seen = -1, now = accepted();
    auto last = Clock::now();
    while (now != seen && Clock::now() - start < std::chrono::seconds(30)) {
        seen = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        now = accepted();
        // Moves only when the count changed, so the final quiet look is not timed; the end is
        // known to within about 100 ms.
        if (now != seen) last = Clock::now();
    }
    double seconds = std::chrono::duration<double>(std::max(last, start) - start).count();
    // A span of zero becomes 1 ms, which keeps perSecond from dividing by zero.
    return Result{count, now, seconds > 0 ? seconds : 1e-3};
}

// The event log beside the engine while it runs: what it costs the receive
// thread is the registry lock its looks take. Returns the lines written.
class LogLooker {
  public:
    explicit LogLooker(const char* path) {
        if (!log_.open(path)) std::fprintf(stderr, "cannot open %s\n", path);
        thread_ = std::thread([this] { run(); });
    }
    // The flag goes up before the join, since run tests nothing else to leave its loop; the wait
    // may last one look and its 100 ms sleep. The join also keeps the thread from using members
    // already destroyed.
    ~LogLooker() {
        stop_ = true;
        thread_.join();
    }
    int lines() const { return lines_; }

  private:
    void run() {
        EventWatch watch;
        std::vector<TagRow> rows;
        std::vector<nlohmann::json> events;
        while (!stop_) {
            const uint32_t emptied = tagRegistrySnapshot(rows);
            watch.tags(rows, emptied, tagClockNow(), events);
            for (const nlohmann::json& e : events) lines_ += log_.write(e) ? 1 : 0;
            events.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EventLog log_;
    std::atomic<bool> stop_{false};
    // Atomic, as main reads it while the thread is still counting.
    std::atomic<int> lines_{0};
    std::thread thread_;
};

void print(const char* what, const Result& r) {
    std::printf("%-36s sent %7d  received %7d  lost %6d  %9.0f /s\n", what, r.sent, r.received,
                r.sent - r.received, r.perSecond());
}

}  // namespace

int main(int argc, char** argv) {
    const char* logPath = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--log") == 0) {
        logPath = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: ingest_bench [--log FILE]\n");
        return 2;
    }
    netStartup();
    tagRegistryInit();
    // Static, so the pointer handed over stays valid until the program ends.
    static const NetReportSink toRegistry = {tagRegistryUpdate, tagRegistryReset};
    netReportSinkInstall(&toRegistry);

    // The registry alone.
    {
        tagRegistryReset();
        // Spread over 1000 ids this is 2000 updates each, so first sightings weigh little in the
        // rate.
        const int updates = 2000000;
        auto start = Clock::now();
        for (int i = 0; i < updates; ++i)
            tagRegistryUpdate(100000u + uint32_t(i % 1000) * 7919u, i % 34, 0, -50, nullptr, 0);
        double s = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("registry alone, 1000 records: %.0f updates/s\n", updates / s);
    }

    const uint16_t port = 18990;
    if (netServerOpen(port, "dev001", "602417") != NET_OPEN_OK || !logIn(port)) {
        std::fprintf(stderr, "could not open and log in on 127.0.0.1:%u\n", port);
        netClose();
        return 1;
    }
    const int count = 200000;
    for (int tags : {1000, 10}) {
        auto frames = reportFrames(tags);
        std::printf("-- %d distinct tags, %d reports as fast as possible\n", tags, count);
        Result bare = bareLoop(frames, count, 0);
        Result engine = engineLoop(frames, count, 0, port);
        print("bare recvfrom loop", bare);
        print("engine into the registry", engine);
        std::printf("ratio engine / bare: %.2f\n", engine.perSecond() / bare.perSecond());
        // 100000 reports at 20000 per second take about 5 seconds, well inside engineLoop's 30
        // second limit.
        Result paced = engineLoop(frames, 100000, 20000, port);
        print("engine at 20000 reports/s", paced);
        if (logPath) {
            LogLooker looker(logPath);
            print("engine, event log on", engineLoop(frames, count, 0, port));
            print("engine at 20000 reports/s, log on", engineLoop(frames, 100000, 20000, port));
            std::printf("event lines written: %d\n", looker.lines());
        }
    }
    netClose();
    return 0;
}
