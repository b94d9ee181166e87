// What one receive through the socket seam costs when a datagram is waiting:
// the socket is filled with a round of tag reports (nothing read meanwhile),
// then the round is drained and timed. Bounded in count; 127.0.0.1 only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "netFrame.h"
#include "netMessages.h"
#include "netSocket.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kLoopback = 0x7F000001;
constexpr int kRounds = 300;
constexpr int kPerRound = 1000;  // well inside the buffer asked for below

}  // namespace

int main() {
    netStartup();
    NetSocket rx = netSocketOpen();
    NetSocket tx = netSocketOpen();
    if (rx == NET_NO_SOCKET || tx == NET_NO_SOCKET ||
        netSocketBind(rx, NetAddr{kLoopback, 0}) != 0) {
        std::fprintf(stderr, "no loopback socket\n");
        return 1;
    }
    netSocketSetRecvBuffer(rx, 0x200000);
    NetAddr to{};
    netSocketLocalAddr(rx, &to);
    to.ip = kLoopback;

    uint8_t p[NET_LAYOUT_V4 + 14];
    const size_t len = netTagReportEncode(p, NET_LAYOUT_V4, 100000u, 3, 0x20, p, -50);
    std::vector<uint8_t> frame(len + NET_HEADER_LEN);
    netFrameBuild(frame.data(), NET_VERSION_4, CP_TAG_REPORT, p, len);

    std::vector<double> nsPer;
    uint8_t buf[NET_RX_BUF_LEN];
    int lost = 0;
    for (int r = 0; r < kRounds; ++r) {
        for (int i = 0; i < kPerRound; ++i) netSocketSendTo(tx, frame.data(), frame.size(), to);
        int got = 0;
        const auto start = Clock::now();
        for (int i = 0; i < kPerRound; ++i) {
            NetAddr from{};
            if (netSocketRecvFrom(rx, buf, sizeof buf, &from, 0) <= 0) break;
            ++got;
        }
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        lost += kPerRound - got;
        if (got > 0) nsPer.push_back(ns / got);
    }
    netSocketClose(rx);
    netSocketClose(tx);
    if (nsPer.empty()) return 1;
    std::sort(nsPer.begin(), nsPer.end());
    std::printf(
        "receive of a waiting datagram: median %.0f ns, best %.0f ns, worst %.0f ns"
        " (%d rounds of %d, %d not received)\n",
        nsPer[nsPer.size() / 2], nsPer.front(), nsPer.back(), kRounds, kPerRound, lost);
    return 0;
}
