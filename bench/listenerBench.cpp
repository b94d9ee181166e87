// One listener taking 200 readers x 100 tags at 20 000 reports a second for
// 10 s over loopback, beside a bare recvfrom loop fed the same way in the
// same run: CPU per report of each, and what each reader sent against what
// its link took. Then the lookup of a reader by address, in process, from 10
// to 1000 readers. Bounded in count and time; sends to 127.0.0.1 only.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchLoad.h"
#include "netListener.h"

namespace {

using namespace bench;

// Counts each reader's reports as its link hands them on.
class Counter final : public NetReportObserver {
  public:
    std::atomic<int64_t> reports{0};
    void tagReport(uint32_t, int32_t, uint8_t, int8_t, const uint8_t*, int) override {
        reports.fetch_add(1, std::memory_order_relaxed);
    }
};

class Site final : public NetListenerOwner {
  public:
    explicit Site(int readers) : counters(size_t(readers)) {
        for (auto& c : counters) c = std::make_unique<Counter>();
    }
    bool password(const std::string& name, std::string* password) override {
        const int i = std::atoi(name.c_str() + 3) - 1000;
        if (i < 0 || i >= int(counters.size()) || name != nameOf(i)) return false;
        *password = passwordOf(i);
        return true;
    }
    void linkMade(const std::string& name, NetLink& link) override {
        link.reports.add(counters[size_t(std::atoi(name.c_str() + 3) - 1000)].get());
    }
    int64_t total() const {
        int64_t n = 0;
        for (const auto& c : counters) n += c->reports.load();
        return n;
    }
    std::vector<std::unique_ptr<Counter>> counters;
};

Run listenerLoop(const std::vector<NetSocket>& readers, Site& site, NetListener& listener) {
    const NetAddr to{kLoopback, listener.localPort()};
    Run run;
    std::vector<int64_t> sent;
    const double cpu0 = cpuProcessSeconds();
    const auto start = Clock::now();
    const double senderCpu = paced(readers, to, &sent);
    run.received = drained([&] { return site.total(); });
    run.wall = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpu = cpuProcessSeconds() - cpu0 - senderCpu;
    for (int64_t n : sent) run.sent += n;
    int short_ = 0;
    for (int r = 0; r < kReaders; ++r) {
        const int64_t got = site.counters[size_t(r)]->reports.exchange(0);
        if (got != sent[size_t(r)]) ++short_;
    }
    std::printf("readers whose every report was taken: %d of %d\n", kReaders - short_, kReaders);
    return run;
}

void print(const char* what, const Run& r) {
    std::printf("%-28s sent %7lld  received %7lld  lost %5lld  CPU %.3f s  %6.0f ns/report\n", what,
                static_cast<long long>(r.sent), static_cast<long long>(r.received),
                static_cast<long long>(r.sent - r.received), r.cpu, r.nsPerReport());
}

// The lookup by address, in process: a listener with n readers logged in
// (their answers captured from the send hook), then reports from all of
// them round robin through handle(). Nanoseconds per report.
std::vector<uint8_t> lastSent;
void capture(const uint8_t* f, size_t n, NetAddr) { lastSent.assign(f, f + n); }

double lookupNs(int n) {
    Site site(n);
    NetListener listener(site);
    listener.setSendHook(capture);
    std::vector<NetAddr> from;
    for (int r = 0; r < n; ++r) {
        const NetAddr a{kLoopback + uint32_t(r / 1000), uint16_t(20000 + r % 1000)};
        from.push_back(a);
        const auto login = loginFrame(r);
        listener.handle(login.data(), login.size(), a);
        if (lastSent.size() != NET_HEADER_LEN + NET_LOGIN_ACK_LEN) return -1;
        const auto answer = answerFrame(lastSent.data() + NET_HEADER_LEN + 1, r);
        listener.handle(answer.data(), answer.size(), a);
    }
    if (listener.readersIn() != size_t(n)) return -1;
    const auto report = reportFrame(0, 1);
    const int rounds = 2000000;
    const auto start = Clock::now();
    // Readers visited in a scattered order, as datagrams arrive.
    for (int i = 0; i < rounds; ++i)
        listener.handle(report.data(), report.size(), from[size_t(i) * 7919u % size_t(n)]);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    if (site.total() != rounds) return -1;
    return ns / rounds;
}

}  // namespace

int main() {
    netStartup();
    std::vector<NetSocket> readers;
    for (int r = 0; r < kReaders; ++r) {
        const NetSocket s = netSocketOpen();
        netSocketBind(s, NetAddr{kLoopback, 0});
        readers.push_back(s);
    }
    Site site(kReaders);
    NetListener listener(site);
    if (listener.open(0) != NET_OPEN_OK ||
        !logInAll(readers, NetAddr{kLoopback, listener.localPort()})) {
        std::fprintf(stderr, "could not open a listener and log %d readers in\n", kReaders);
        return 1;
    }
    std::printf("-- %d readers x %d tags, %d reports/s for %d s over loopback\n", kReaders, kTags,
                kRate, kSeconds);
    // Two rounds each, taken in turn, so a change in the machine's load meanwhile
    // falls on both.
    Run bare, taken;
    for (int round = 0; round < 2; ++round) {
        const Run b = bareLoop(readers), l = listenerLoop(readers, site, listener);
        print("bare recvfrom loop", b);
        print("listener", l);
        bare.sent += b.sent, bare.received += b.received, bare.cpu += b.cpu;
        taken.sent += l.sent, taken.received += l.received, taken.cpu += l.cpu;
    }
    std::printf("lost: bare %lld, listener %lld\n",
                static_cast<long long>(bare.sent - bare.received),
                static_cast<long long>(taken.sent - taken.received));
    std::printf("CPU per report, listener / bare: %.2f (target <= 1.15)\n",
                taken.nsPerReport() / bare.nsPerReport());
    listener.close();
    for (NetSocket s : readers) netSocketClose(s);

    std::printf("-- lookup of a reader by address, in process\n");
    double first = 0, last = 0;
    for (int n : {10, 100, 1000}) {
        const double ns = lookupNs(n);
        std::printf("%5d readers: %6.1f ns/report\n", n, ns);
        if (n == 10) first = ns;
        last = ns;
    }
    std::printf("ratio 1000 / 10 readers: %.2f\n", last / first);
    return 0;
}
