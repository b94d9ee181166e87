// The socket seam's account of what the system did to a socket: the receive
// buffer it granted and the datagrams it dropped, over two loopback sockets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "netSocket.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kLoopback = 0x7F000001;
constexpr int kSmallBuffer = 4096;
constexpr int kBurst = 200;  // far more than the small buffer holds

struct Sockets {
    NetSocket rx = (netStartup(), netSocketOpen());
    NetSocket tx = netSocketOpen();
    NetAddr to{};
    Sockets() {
        EXPECT_NE(rx, NET_NO_SOCKET);
        EXPECT_NE(tx, NET_NO_SOCKET);
        EXPECT_EQ(netSocketBind(rx, NetAddr{kLoopback, 0}), 0);
        EXPECT_TRUE(netSocketLocalAddr(rx, &to));
        to.ip = kLoopback;
    }
    ~Sockets() {
        netSocketClose(rx);
        netSocketClose(tx);
    }
    void send(int n) const {
        const std::vector<uint8_t> datagram(64, 0xA5);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(netSocketSendTo(tx, datagram.data(), datagram.size(), to),
                      int(datagram.size()));
    }
};

// Polls cond every few milliseconds for at most bound.
template <class Cond>
bool within(std::chrono::milliseconds bound, Cond cond) {
    const auto end = Clock::now() + bound;
    while (!cond()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

TEST(SocketDrops, GrantedReceiveBufferIsToldBesideWhatWasAsked) {
    Sockets s;
    int asked = 0, granted = 0;
#ifdef _WIN32
    EXPECT_TRUE(netSocketSetRecvBuffer(s.rx, kSmallBuffer));
    EXPECT_FALSE(netSocketRecvBuffer(s.rx, &asked, &granted));
#else
    EXPECT_FALSE(netSocketRecvBuffer(s.rx, &asked, &granted)) << "nothing asked yet";
    ASSERT_TRUE(netSocketSetRecvBuffer(s.rx, kSmallBuffer));
    ASSERT_TRUE(netSocketRecvBuffer(s.rx, &asked, &granted));
    EXPECT_EQ(asked, kSmallBuffer);
    EXPECT_EQ(granted, kSmallBuffer);
#ifdef __linux__
    // More than the system allows: granted is its limit, in the same measure.
    int rmemMax = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> rmemMax;
    ASSERT_GT(rmemMax, 0);
    if (rmemMax < (1 << 30)) {
        ASSERT_TRUE(netSocketSetRecvBuffer(s.rx, 1 << 30));
        ASSERT_TRUE(netSocketRecvBuffer(s.rx, &asked, &granted));
        EXPECT_EQ(asked, 1 << 30);
        EXPECT_EQ(granted, rmemMax);
    }
#endif
#endif
}

TEST(SocketDrops, ABurstPastTheBufferIsCountedAsItHappens) {
    Sockets s;
    uint32_t drops = 99;
#ifdef _WIN32
    EXPECT_FALSE(netSocketKernelDrops(s.rx, &drops));
#else
    ASSERT_TRUE(netSocketKernelDrops(s.rx, &drops));
    EXPECT_EQ(drops, 0u);
    ASSERT_TRUE(netSocketSetRecvBuffer(s.rx, kSmallBuffer));
    s.send(kBurst);

    // Told before anything is read, on a thread other than the one that
    // receives; loopback delivers within the send, the wait is a bound only.
    std::atomic<int> got{0};
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        uint8_t buf[256];
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (!stop && Clock::now() < end) {
            NetAddr from{};
            if (netSocketRecvFrom(s.rx, buf, sizeof buf, &from, 20) > 0) ++got;
        }
    });
    EXPECT_TRUE(within(std::chrono::seconds(5),
                       [&] { return netSocketKernelDrops(s.rx, &drops) && drops > 0; }));
    // Every datagram of the burst was either queued (and is read) or dropped.
    int read = -1;
    EXPECT_TRUE(within(std::chrono::seconds(5), [&] {
        const int before = got;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        read = got;
        return read > 0 && read == before;
    }));
    ASSERT_TRUE(netSocketKernelDrops(s.rx, &drops));
    EXPECT_EQ(drops, uint32_t(kBurst - read));
    // Room again: what comes now is received, and the count stays.
    s.send(1);
    EXPECT_TRUE(within(std::chrono::seconds(5), [&] { return got == read + 1; }));
    stop = true;
    receiver.join();
    ASSERT_TRUE(netSocketKernelDrops(s.rx, &drops));
    EXPECT_EQ(drops, uint32_t(kBurst - read));

    // No socket tells nothing; a socket opened again starts from nothing.
    EXPECT_FALSE(netSocketKernelDrops(NET_NO_SOCKET, &drops));
    netSocketClose(s.rx);
    s.rx = netSocketOpen();
    ASSERT_TRUE(netSocketKernelDrops(s.rx, &drops));
    EXPECT_EQ(drops, 0u);
    int asked = 0, granted = 0;
    EXPECT_FALSE(netSocketRecvBuffer(s.rx, &asked, &granted)) << "a fresh socket was asked nothing";
#endif
}
