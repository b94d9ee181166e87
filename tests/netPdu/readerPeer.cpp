#include "readerPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "netLink.h"

ReaderPeer::ReaderPeer(uint32_t ip) : socket_((netStartup(), netSocketOpen())) {
    EXPECT_NE(socket_, NET_NO_SOCKET);
    EXPECT_EQ(netSocketBind(socket_, NetAddr{ip, 0}), 0);
    EXPECT_TRUE(netSocketLocalAddr(socket_, &addr_));
}

ReaderPeer::~ReaderPeer() { netSocketClose(socket_); }

void ReaderPeer::send(NetAddr to, uint8_t version, uint8_t type, const Bytes& payload) const {
    sendRaw(to, frameOf(version, type, payload));
}

void ReaderPeer::sendRaw(NetAddr to, const Bytes& datagram) const {
    ASSERT_EQ(to.ip >> 24, 127u) << "tests send to loopback only";
    EXPECT_EQ(netSocketSendTo(socket_, datagram.data(), datagram.size(), to), int(datagram.size()));
}

bool ReaderPeer::receive(Datagram* d, int waitMs) const {
    uint8_t buf[2048];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        int n = netSocketRecvFrom(socket_, buf, sizeof buf, &d->from,
                                  int(std::max<int64_t>(left.count(), 0)));
        if (n >= 0) {
            d->bytes.assign(buf, buf + n);
            return true;
        }
        if (n == NET_RECV_FAIL || left.count() <= 0) return false;
    }
}

bool ReaderPeer::idle() const {
    Datagram d;
    return !receive(&d, 0);
}

bool otherLoopbackSenderWorks() {
    static const bool works = [] {
        ReaderPeer to(kLoopback);
        ReaderPeer from(kOtherLoopback);
        from.send(to.addr(), 4, 0, {});
        Datagram d;
        return to.receive(&d) && d.from.ip == kOtherLoopback;
    }();
    return works;
}

uint16_t freeUdpPort() {
    NetSocket s = netSocketOpen();
    NetAddr a{};
    netSocketBind(s, NetAddr{0, 0});
    netSocketLocalAddr(s, &a);
    netSocketClose(s);
    return a.port;
}

void closeWithin(int seconds) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> g(m);
        if (!cv.wait_for(g, std::chrono::seconds(seconds), [&] { return done; })) {
            std::fprintf(stderr, "netClose did not end the receive thread\n");
            std::_Exit(3);
        }
    });
    netClose();
    {
        std::lock_guard<std::mutex> g(m);
        done = true;
    }
    cv.notify_all();
    watchdog.join();
}

Bytes payloadOf(const Bytes& frame) {
    if (frame.size() < NET_HEADER_LEN) return {};
    return Bytes(frame.begin() + NET_HEADER_LEN, frame.end());
}
