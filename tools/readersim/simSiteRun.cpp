/*
 * Drives the site from a single thread, with sockets[i] belonging to reader i throughout. Each
 * pass takes the readers in turn: a due port change, then waiting datagrams, then the tick, then
 * sending what both produced. A socket that cannot be had ends the run with 1, after the others
 * are closed.
 */
#include "simSiteRun.h"

#include <chrono>
#include <thread>

#include "netSocket.h"

namespace {

// A steady clock, so setting the system time cannot stretch or cut the run; only differences
// between values mean anything.
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

NetSocket openBound(const std::string& name, const SimLog& say) {
    NetSocket s = netSocketOpen();
    if (s == NET_NO_SOCKET) return s;
    NetAddr local{};
    // Port 0 lets the system pick a free port, so the address is read back to report which one it
    // was.
    if (netSocketBind(s, NetAddr{0, 0}) != 0 || !netSocketLocalAddr(s, &local)) {
        netSocketClose(s);
        return NET_NO_SOCKET;
    }
    say("reader " + name + " port " + std::to_string(local.port));
    return s;
}

}  // namespace

int simSiteRun(SimSite& site, double durationS, const std::atomic<bool>& stop, const SimLog& say) {
    std::vector<NetSocket> sockets;
    int rc = 0;
    for (size_t i = 0; i < site.size() && rc == 0; ++i) {
        sockets.push_back(openBound(site.reader(i).name, say));
        if (sockets.back() == NET_NO_SOCKET) rc = 1;
    }
    // A duration of zero or less runs until stop is set.
    const int64_t end = durationS > 0 ? nowMs() + int64_t(durationS * 1000) : INT64_MAX;
    std::vector<bool> sent(site.size(), false);
    size_t sending = 0;
    std::vector<SimOut> out;
    uint8_t buf[2048];
    while (rc == 0 && !stop && nowMs() < end) {
        bool heard = false;
        for (size_t i = 0; i < site.size() && rc == 0; ++i) {
            const int64_t t = nowMs();
            if (site.takeNewPort(i, t)) {
                // The new link gets its first tick on the next pass. If opening fails, the slot
                // holds NET_NO_SOCKET, which the closing loop skips.
                netSocketClose(sockets[i]);
                sockets[i] = openBound(site.reader(i).name, say);
                if (sockets[i] == NET_NO_SOCKET) rc = 1;
                continue;
            }
            // A bounded number of datagrams a pass, so no reader starves the others.
            for (int k = 0; k < 64; ++k) {
                NetAddr from{};
                const int n = netSocketRecvFrom(sockets[i], buf, sizeof buf, &from, 0);
                if (n <= 0) break;
                heard = true;
                site.onDatagram(i, buf, size_t(n), from, t, out);
            }
            site.onTick(i, t, out);
            for (const SimOut& o : out)
                netSocketSendTo(sockets[i], o.frame.data(), o.frame.size(), o.to);
            // Each reader counts once, even after a port change, so "ready" is said at most once
            // and waits for readers that start out silent.
            if (!out.empty() && !sent[i]) {
                sent[i] = true;
                if (++sending == site.size()) say("ready");
            }
            // All readers share out; frames left in it would go out again from the next reader's
            // socket.
            out.clear();
        }
        // Sleeps only after a pass that received nothing, so a backlog is drained without pauses.
        if (!heard) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (NetSocket s : sockets)
        if (s != NET_NO_SOCKET) netSocketClose(s);
    if (rc != 0) return rc;
    say("reports sent " + std::to_string(site.reportsSent()));
    return 0;
}
