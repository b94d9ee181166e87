/*
 * Wraps one UDP socket so that most failures to open, bind or send show up as gtest failures in
 * the calling test. Every wait is first turned into a deadline on the steady clock, and nested
 * calls are handed only the time left until it. Receiving builds up in layers: one call takes a
 * single datagram, the typed call filters those, and the collecting calls repeat either until time
 * runs out.
 */
#include "loopbackSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// Milliseconds left until end, never negative.
int64_t left(Clock::time_point end) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return std::max<int64_t>(ms.count(), 0);
}

}  // namespace

// The comma operator makes netStartup() run before netSocketOpen() inside the initializer. The
// local address is read back after the bind because port 0 only becomes a real port then.
LoopbackSocket::LoopbackSocket(NetAddr local) : socket_((netStartup(), netSocketOpen())) {
    EXPECT_EQ(local.ip >> 24, 127u) << "the tests' sockets are on loopback only";
    EXPECT_NE(socket_, NET_NO_SOCKET);
    bound_ = netSocketBind(socket_, local) == 0;
    EXPECT_TRUE(bound_) << "port " << local.port;
    EXPECT_TRUE(netSocketLocalAddr(socket_, &addr_));
}

LoopbackSocket::~LoopbackSocket() { netSocketClose(socket_); }

void LoopbackSocket::send(NetAddr to, uint8_t version, uint8_t type, const Bytes& payload) const {
    sendRaw(to, frameOf(version, type, payload));
}

void LoopbackSocket::sendRaw(NetAddr to, const Bytes& datagram) const {
    // ASSERT_EQ returns from this function on failure, so nothing goes out to an address outside
    // 127.x.x.x. For 0x7F000001 the shift by 24 leaves 127.
    ASSERT_EQ(to.ip >> 24, 127u) << "the tests send to loopback only";
    EXPECT_EQ(netSocketSendTo(socket_, datagram.data(), datagram.size(), to), int(datagram.size()));
}

bool LoopbackSocket::receiveAny(Datagram* d, int waitMs) const {
    uint8_t buf[2048];
    const auto end = after(waitMs);
    for (;;) {
        const int64_t ms = left(end);
        const int n = netSocketRecvFrom(socket_, buf, sizeof buf, &d->from, int(ms));
        if (n >= 0) {
            d->bytes.assign(buf, buf + n);
            return true;
        }
        // An idle result with time left goes round again; with 0 ms left it was the last look. Any
        // other negative result ends the wait at once.
        if (n != NET_RECV_IDLE || ms == 0) return false;
    }
}

// The loops below end at their deadline even while datagrams keep coming.

bool LoopbackSocket::receive(uint8_t type, Datagram* d, int waitMs) const {
    const auto end = after(waitMs);
    // The test comes last, so a wait of 0 ms still looks at the socket once.
    do {
        if (!receiveAny(d, int(left(end)))) return false;
        if (d->type() == type) return true;
    } while (Clock::now() <= end);
    return false;
}

std::vector<Datagram> LoopbackSocket::collect(uint8_t type, int waitMs) const {
    std::vector<Datagram> out;
    const auto end = after(waitMs);
    Datagram d;
    while (Clock::now() <= end && receive(type, &d, int(left(end)))) out.push_back(d);
    return out;
}

std::vector<Datagram> LoopbackSocket::collectAll(int waitMs) const {
    std::vector<Datagram> out;
    const auto end = after(waitMs);
    Datagram d;
    while (Clock::now() <= end && receiveAny(&d, int(left(end)))) out.push_back(d);
    return out;
}
