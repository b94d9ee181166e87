// What harlowen-cli site --record does, in process, taking 200 readers x 100
// tags at 20 000 reports a second for 10 s over loopback, beside a bare
// recvfrom loop fed the same way in the same run: the site's links, monitor
// and record writer, then the broker feed on (without the record and with
// it) into a mosquitto the benchmark starts on a free loopback port. CPU per report of each, what
// the monitor, the record and a subscriber got against what was sent, the
// record's size per hour and the broker's own CPU. Bounded in count and time;
// sends to 127.0.0.1 only.
#include <mosquitto.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "benchBroker.h"
#include "benchLoad.h"
#include "cliFeed.h"
#include "cliSiteFeed.h"
#include "cliSiteLinks.h"
#include "feedPublisher.h"
#include "siteMonitor.h"
#include "siteRecord.h"
#include "siteRecordWriter.h"

namespace {

using namespace bench;
namespace fs = std::filesystem;
constexpr const char* kSiteName = "bench";

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Site benchSite(std::map<std::string, std::string>* passwords) {
    Site site;
    site.name = kSiteName;
    for (int r = 0; r < kReaders; ++r) {
        SiteReader reader;
        reader.name = nameOf(r);
        reader.label = "bench " + std::to_string(r);
        site.readers.push_back(reader);
        (*passwords)[reader.name] = passwordOf(r);
    }
    return site;
}

// A UDP port nobody holds now, for the site's listener (it binds the wildcard
// address, as the tool does; the readers send to loopback only).
uint16_t freeUdpPort() {
    const NetSocket s = netSocketOpen();
    NetAddr local{};
    const bool ok = netSocketBind(s, NetAddr{0, 0}) == 0 && netSocketLocalAddr(s, &local);
    netSocketClose(s);
    return ok ? local.port : 0;
}

// Counts the reports in the tags messages of the site, on a thread of its own
// whose CPU is kept apart from the tool's.
class TagsCounter {
  public:
    explicit TagsCounter(int port) {
        mosquitto_lib_init();
        m_ = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(m_, [](mosquitto*, void* self, const mosquitto_message* m) {
            const std::string_view text(static_cast<const char*>(m->payload),
                                        size_t(m->payloadlen));
            constexpr std::string_view key = "\"tagId\"";
            int64_t n = 0;
            for (size_t at = text.find(key); at != std::string_view::npos;
                 at = text.find(key, at + key.size()))
                ++n;
            static_cast<TagsCounter*>(self)->reports += n;
        });
        ok_ = mosquitto_connect(m_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
              mosquitto_subscribe(m_, nullptr, "harlowen/bench/+/tags", 1) == MOSQ_ERR_SUCCESS;
        thread_ = std::thread([this] {
            const auto until = Clock::now() + std::chrono::seconds(kSeconds + 60);
            while (!stop_ && Clock::now() < until) mosquitto_loop(m_, 50, 1);
            cpu_ = cpuThreadSeconds();
        });
    }
    ~TagsCounter() { end(); }
    bool ok() const { return ok_; }
    // Its thread's CPU so far is only known once it ended.
    double end() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
            mosquitto_disconnect(m_);
            mosquitto_destroy(m_);
        }
        return cpu_;
    }
    std::atomic<int64_t> reports{0};

  private:
    mosquitto* m_ = nullptr;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    double cpu_ = 0;
    std::thread thread_;
};

struct SiteRun : Run {
    int64_t monitored = 0, recorded = 0, published = -1, feedDropped = 0;
    int64_t recordBytes = 0, tagMinutes = 0;
    double brokerCpu = 0;
    std::string threads;  // CPU seconds of each busy thread but the sender's, largest first
};

std::string fmt3(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    return b;
}

// The run's own loop, as cliSiteRun has it: the poll every 20 ms, the tick
// (links, monitor, the feed's second) every second, the feed's notices.
class Loop {
  public:
    Loop(SiteMonitor& monitor, CliSiteLinks& links, CliSiteFeed* feed)
        : thread_([&monitor, &links, feed, this] {
              std::vector<nlohmann::json> events;
              std::vector<FeedSiteCommand> remote;
              auto next = Clock::now() + std::chrono::seconds(1);
              while (!stop_) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                  if (feed) feed->commands(remote);
                  if (Clock::now() >= next) {
                      next += std::chrono::seconds(1);
                      links.tick();
                      monitor.tick(nowMs(), feed != nullptr, events);
                  } else {
                      monitor.poll(events);
                  }
                  events.clear();
                  if (feed) feed->tell();
              }
          }) {}
    ~Loop() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

int64_t monitored(const SiteMonitor& monitor, std::vector<int64_t>* perReader = nullptr) {
    int64_t n = 0;
    if (perReader) perReader->clear();
    for (const SiteReaderRow& r : monitor.view().readers) {
        n += r.reports;
        if (perReader) perReader->push_back(r.reports);
    }
    return n;
}

// One run of the site: fresh record (none when recordPath is empty), fresh
// listener, every reader logged in, the load, then what each side got.
// broker: the feed's, or null.
bool siteLoop(const std::vector<NetSocket>& readers, const fs::path& recordPath,
              const BenchBroker* broker, SiteRun* run) {
    std::map<std::string, std::string> passwords;
    const Site site = benchSite(&passwords);
    std::vector<std::string> names;
    for (const SiteReader& r : site.readers) names.push_back(r.name);
    std::unique_ptr<CliSiteFeed> feed;
    std::unique_ptr<TagsCounter> counter;
    if (broker) {
        CliFeedArgs args;
        args.url = "mqtt://127.0.0.1:" + std::to_string(broker->port());
        int refused = 0;
        feed = cliSiteFeedStart(args, kSiteName, names, &refused);
        counter = std::make_unique<TagsCounter>(broker->port());
        if (!feed || !counter->ok()) return false;
    }
    const bool recording = !recordPath.empty();
    SiteRecord record;
    std::string error;
    std::unique_ptr<SiteRecordWriter> writer;
    if (recording) {
        fs::remove(recordPath);
        if (!record.open(recordPath.string(), site, nowMs(), &error)) {
            std::fprintf(stderr, "record: %s\n", error.c_str());
            return false;
        }
        writer = std::make_unique<SiteRecordWriter>(record, [](const std::string& why) {
            std::fprintf(stderr, "record failed: %s\n", why.c_str());
        });
    }
    SiteMonitorOutputs outputs;
    outputs.record = writer.get();
    outputs.feed = feed ? &feed->publisher() : nullptr;
    SiteMonitor monitor(site, nowMs(), outputs);
    const uint16_t port = freeUdpPort();
    int opened = NET_OPEN_FAILED;
    std::unique_ptr<CliSiteLinks> links =
        cliSiteLinksOpen(port, site, passwords, monitor, nullptr, false, &opened);
    if (!links || !logInAll(readers, NetAddr{kLoopback, port})) return false;
    std::vector<int64_t> sent;
    {
        Loop loop(monitor, *links, feed.get());
        const double cpu0 = cpuProcessSeconds();
        const std::map<long, double> threads0 = cpuOtherThreadsSeconds();
        const double broker0 = broker ? broker->cpuSeconds() : 0;
        const auto start = Clock::now();
        const double senderCpu = paced(readers, NetAddr{kLoopback, port}, &sent);
        run->monitored = drained([&] { return monitored(monitor); });
        if (writer) writer->flush();
        if (feed) {
            // The last second's tags go out with the next tick; then what waits is handed on.
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            const auto until = Clock::now() + std::chrono::seconds(20);
            while (feed->publisher().status().queued != 0 && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            run->published = drained([&] { return counter->reports.load(); });
        }
        run->wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double counterCpu = counter ? counter->end() : 0;
        run->cpu = cpuProcessSeconds() - cpu0 - senderCpu - counterCpu;
        // Where it went: each thread's share (the receive thread's is the
        // largest, the record writer's and the broker client's next).
        std::vector<double> shares;
        for (const auto& [tid, s] : cpuOtherThreadsSeconds()) {
            auto at = threads0.find(tid);
            const double used = s - (at == threads0.end() ? 0 : at->second);
            if (used >= 0.005) shares.push_back(used);
        }
        std::sort(shares.rbegin(), shares.rend());
        for (double s : shares) run->threads += (run->threads.empty() ? "" : " ") + fmt3(s);
        if (broker) run->brokerCpu = broker->cpuSeconds() - broker0;
    }
    for (int64_t n : sent) run->sent += n;
    run->received = run->monitored;
    std::vector<int64_t> perReader;
    monitored(monitor, &perReader);
    int whole = 0;
    for (size_t r = 0; r < perReader.size() && r < sent.size(); ++r)
        whole += perReader[r] == sent[r];
    std::printf("readers whose every report the site took: %d of %d\n", whole, kReaders);
    if (feed) {
        const FeedStatus s = feed->publisher().status();
        run->feedDropped = int64_t(s.dropped);
    }
    links->close();
    std::vector<nlohmann::json> events;
    monitor.end(nowMs(), events);
    writer.reset();
    if (feed) feed->finish();
    if (!recording) return true;
    record.close(nowMs());
    std::vector<SiteTagMinute> minutes;
    if (!siteRecordTagMinutes(recordPath.string(), 1, &minutes, &error)) {
        std::fprintf(stderr, "record read back: %s\n", error.c_str());
        return false;
    }
    for (const SiteTagMinute& m : minutes) run->recorded += m.reports;
    run->tagMinutes = int64_t(minutes.size());
    for (const char* end : {"", "-wal", "-shm"}) {
        std::error_code ec;
        const auto n = fs::file_size(recordPath.string() + end, ec);
        if (!ec) run->recordBytes += int64_t(n);
    }
    fs::remove(recordPath);
    return true;
}

void print(const char* what, const Run& r) {
    std::printf("%-28s sent %7lld  received %7lld  lost %5lld  CPU %.3f s  %6.0f ns/report\n", what,
                static_cast<long long>(r.sent), static_cast<long long>(r.received),
                static_cast<long long>(r.sent - r.received), r.cpu, r.nsPerReport());
}

void printSite(const char* what, const SiteRun& r, bool recording) {
    print(what, r);
    std::printf("  monitor %lld", static_cast<long long>(r.monitored));
    if (recording) std::printf(", record %lld", static_cast<long long>(r.recorded));
    if (r.published >= 0)
        std::printf(", broker subscriber %lld, feed dropped %lld",
                    static_cast<long long>(r.published), static_cast<long long>(r.feedDropped));
    std::printf(" of %lld sent\n", static_cast<long long>(r.sent));
    std::printf("  threads' CPU (s, the subscriber's among them when fed): %s\n",
                r.threads.c_str());
}

}  // namespace

int main() {
    netStartup();
    const fs::path dir =
        fs::temp_directory_path() / ("harlowen-site-bench-" + std::to_string(nowMs()));
    fs::create_directories(dir);
    std::vector<NetSocket> readers;
    for (int r = 0; r < kReaders; ++r) {
        const NetSocket s = netSocketOpen();
        netSocketBind(s, NetAddr{kLoopback, 0});
        readers.push_back(s);
    }
    std::printf("-- %d readers x %d tags, %d reports/s for %d s over loopback\n", kReaders, kTags,
                kRate, kSeconds);
    int rc = 0;
    // The bare loop beside each site run, so a change in the machine's load
    // meanwhile falls on both.
    const Run bare1 = bareLoop(readers);
    SiteRun recorded;
    if (!siteLoop(readers, dir / "bench.sqlite", nullptr, &recorded)) {
        std::fprintf(stderr, "the site run could not start\n");
        rc = 1;
    } else {
        print("bare recvfrom loop", bare1);
        printSite("site --record", recorded, true);
        std::printf("CPU per report, site --record / bare: %.2f (target <= 1.5)\n",
                    recorded.nsPerReport() / bare1.nsPerReport());
        // Every tag is heard every minute at this load: an hour holds 60 times
        // the tag minutes of one minute, at the bytes a row took here.
        const double perRow =
            double(recorded.recordBytes) / double(std::max<int64_t>(1, recorded.tagMinutes));
        const double rowsPerHour = 60.0 * kReaders * kTags;
        std::printf(
            "record: %lld bytes for %d s, %lld tag minutes; per hour about %.0f MB "
            "(%.0f tag minutes at %.0f bytes; %.0f MB if it grew as in these %d s)\n",
            static_cast<long long>(recorded.recordBytes), kSeconds,
            static_cast<long long>(recorded.tagMinutes), perRow * rowsPerHour / 1e6, rowsPerHour,
            perRow, double(recorded.recordBytes) * 3600.0 / kSeconds / 1e6, kSeconds);
    }
    if (rc == 0) {
        BenchBroker broker(dir.string());
        if (!broker.ok()) {
            std::fprintf(stderr, "could not start mosquitto on a loopback port\n");
            rc = 1;
        } else {
            // Without the record and with it, each beside its own bare loop.
            for (const bool recording : {false, true}) {
                const Run bare = bareLoop(readers);
                SiteRun fed;
                if (!siteLoop(readers, recording ? dir / "bench-mqtt.sqlite" : fs::path(), &broker,
                              &fed)) {
                    std::fprintf(stderr, "the site run with the broker feed could not start\n");
                    rc = 1;
                    break;
                }
                const char* what = recording ? "site --record --mqtt" : "site --mqtt";
                print("bare recvfrom loop", bare);
                printSite(what, fed, recording);
                std::printf("CPU per report, %s / bare: %.2f (target <= 2)\n", what,
                            fed.nsPerReport() / bare.nsPerReport());
                std::printf(
                    "broker (mosquitto) CPU %.3f s, %.0f ns/report beside the tool's %.0f\n",
                    fed.brokerCpu, fed.brokerCpu * 1e9 / double(std::max<int64_t>(1, fed.sent)),
                    fed.nsPerReport());
            }
        }
    }
    for (NetSocket s : readers) netSocketClose(s);
    fs::remove_all(dir);
    return rc;
}
