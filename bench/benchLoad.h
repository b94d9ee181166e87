// The load of the listener and site benchmarks: 200 readers x 100 tags, their
// frames, their logins, a paced sender of 20 000 reports a second for 10 s
// over loopback, and the bare recvfrom loop every side is measured against.
// Bounded in count and time; sends to 127.0.0.1 only.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "cpuTime.h"
#include "netFrame.h"
#include "netLink.h"
#include "netMessages.h"
#include "netRecv.h"
#include "netSocket.h"

namespace bench {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kLoopback = 0x7F000001;
constexpr int kReaders = 200;
constexpr int kTags = 100;
constexpr int kRate = 20000;
constexpr int kSeconds = 10;
// 200 000 reports in all: 1000 from each reader, 10 for each of its tags.
constexpr int kReports = kRate * kSeconds;

// Reader 0 is dev1000 and reader 199 is dev1199; the listener benchmark gets the index back from
// the digits after the third character, so the two must change together.
inline std::string nameOf(int i) { return "dev" + std::to_string(1000 + i); }
// Computed from the index, so both ends agree without a table: reader 13 gives 102947 % 100000,
// hence pw2947.
inline std::string passwordOf(int i) { return "pw" + std::to_string(i * 7919 % 100000); }

// The buffer has room for payload and header, then is cut to the length netFrameBuild returns.
inline std::vector<uint8_t> frame(uint8_t type, const uint8_t* p, size_t len) {
    std::vector<uint8_t> f(len + NET_HEADER_LEN);
    f.resize(netFrameBuild(f.data(), NET_VERSION_4, type, p, len));
    return f;
}

// Ids are reader * 1000 + tag, so readers never share a tag as long as kTags stays at or below
// 1000: reader 3, tag 7 is 3007. The last argument runs from -40 down to -69.
inline std::vector<uint8_t> reportFrame(int reader, int tag) {
    uint8_t p[NET_LAYOUT_V4 + 14];
    const uint8_t extra[7] = {};
    const size_t len =
        netTagReportEncode(p, NET_LAYOUT_V4, uint32_t(reader) * 1000u + uint32_t(tag),
                           uint8_t(tag % 34), 0x20, extra, int8_t(-40 - tag % 30));
    return frame(CP_TAG_REPORT, p, len);
}

// The payload includes the name's terminating zero, hence the + 1.
inline std::vector<uint8_t> loginFrame(int reader) {
    const std::string n = nameOf(reader);
    return frame(CP_LOGIN_REQ, reinterpret_cast<const uint8_t*>(n.c_str()), n.size() + 1);
}

// The digest is taken over the challenge and the password laid out in its fixed-length field; only
// the digest goes into the frame.
inline std::vector<uint8_t> answerFrame(const uint8_t* challenge, int reader) {
    uint8_t field[NET_DEV_FIELD_LEN], digest[NET_DIGEST_LEN];
    netCopyField(field, sizeof field, passwordOf(reader).c_str());
    netAuthDigest(challenge, field, digest);
    return frame(CP_AUTH_REQ, digest, sizeof digest);
}

struct Run {
    int64_t sent = 0;
    int64_t received = 0;
    double cpu = 0;  // seconds of the receiving side
    double wall = 0;
    double nsPerReport() const { return received ? cpu * 1e9 / double(received) : 0; }
};

// The readers' sockets send kReports round robin at kRate to `to` and count
// what each sent. The sender's own CPU is returned so the receiving side's is
// the process's less it.
inline double paced(const std::vector<NetSocket>& readers, NetAddr to, std::vector<int64_t>* sent) {
    // Read before the frames are built, so that encoding them also counts as the sender's CPU and
    // is taken off the receiving side's.
    const double cpu0 = cpuThreadSeconds();
    std::vector<std::vector<uint8_t>> frames;
    for (int r = 0; r < kReaders; ++r)
        for (int t = 0; t < kTags; ++t) frames.push_back(reportFrame(r, t));
    sent->assign(size_t(kReaders), 0);
    const auto start = Clock::now();
    // Five seconds of slack; a sender that falls further behind stops early, and sent then holds
    // fewer than kReports.
    const auto deadline = start + std::chrono::seconds(kSeconds + 5);
    for (int i = 0; i < kReports && Clock::now() < deadline; ++i) {
        // The reader changes with every send, the tag after a full round of readers: i = 405 is
        // reader 5, tag 2, at frame 502.
        const int r = i % kReaders, t = (i / kReaders) % kTags;
        const auto& f = frames[size_t(r * kTags + t)];
        if (netSocketSendTo(readers[size_t(r)], f.data(), f.size(), to) > 0) ++(*sent)[size_t(r)];
        // Sleeping once per 20 sends means once a millisecond at this rate. The wake time is
        // counted from start, so a late wake is caught up instead of adding to the next: after i =
        // 19 it is start + 1000 µs.
        if (i % 20 == 19)
            std::this_thread::sleep_until(
                start + std::chrono::microseconds(int64_t(i + 1) * 1000000 / kRate));
    }
    return cpuThreadSeconds() - cpu0;
}

// Waits until count() stops growing (bounded), returns its last value.
template <typename F>
inline int64_t drained(F count) {
    // Starting seen at -1 forces at least one 100 ms wait for a count of zero or more. Two equal
    // readings in a row end the loop, and 50 turns cap it at about 5 s.
    int64_t seen = -1, now = count();
    for (int i = 0; i < 50 && now != seen; ++i) {
        seen = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        now = count();
    }
    return now;
}

// One thread receives and counts while the calling thread sends, so the process's CPU less the
// sender's is the receiver's, plus the little that draining costs.
inline Run bareLoop(const std::vector<NetSocket>& readers) {
    NetSocket s = netSocketOpen();
    netSocketBind(s, NetAddr{kLoopback, 0});
    netSocketSetSendBuffer(s, 0x80000);
    netSocketSetRecvBuffer(s, 0x80000);
    NetAddr local{};
    netSocketLocalAddr(s, &local);
    local.ip = kLoopback;
    std::atomic<int64_t> received{0};
    std::atomic<bool> stop{false};
    std::thread loop([&] {
        uint8_t buf[NET_RX_BUF_LEN];
        while (!stop.load()) {
            NetAddr from{};
            if (netSocketRecvFrom(s, buf, sizeof buf, &from, NET_RECV_WAIT_MS) > 0)
                received.fetch_add(1, std::memory_order_relaxed);
        }
    });
    Run run;
    std::vector<int64_t> sent;
    const double cpu0 = cpuProcessSeconds();
    const auto start = Clock::now();
    const double senderCpu = paced(readers, local, &sent);
    run.received = drained([&] { return received.load(); });
    run.wall = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpu = cpuProcessSeconds() - cpu0 - senderCpu;
    // The flag is set before the wake so the loop finds it when its receive returns, and the
    // socket is closed only after the join because the loop uses it until then.
    stop = true;
    netSocketWake(s);
    loop.join();
    netSocketClose(s);
    for (int64_t n : sent) run.sent += n;
    return run;
}

// Logs the readers in one after another, so the receiver at `to` must already be running. Each
// reply is recognised by its length alone, and the first missing or different one ends the whole
// attempt with false.
inline bool logInAll(const std::vector<NetSocket>& readers, NetAddr to) {
    for (int r = 0; r < kReaders; ++r) {
        const NetSocket s = readers[size_t(r)];
        const auto login = loginFrame(r);
        netSocketSendTo(s, login.data(), login.size(), to);
        uint8_t buf[NET_RX_BUF_LEN];
        NetAddr from{};
        if (netSocketRecvFrom(s, buf, sizeof buf, &from, 2000) !=
            int(NET_HEADER_LEN + NET_LOGIN_ACK_LEN))
            return false;
        // The challenge starts one byte into the acknowledgement's payload.
        const auto answer = answerFrame(buf + NET_HEADER_LEN + 1, r);
        netSocketSendTo(s, answer.data(), answer.size(), to);
        if (netSocketRecvFrom(s, buf, sizeof buf, &from, 2000) !=
            int(NET_HEADER_LEN + sizeof NET_AUTH_ACCEPT))
            return false;
    }
    return true;
}

}  // namespace bench
