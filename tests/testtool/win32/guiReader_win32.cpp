#include "guiReader.h"

#include <gtest/gtest.h>
#include <windows.h>

LoopbackSocket::LoopbackSocket(uint16_t port) : socket_((netStartup(), netSocketOpen())) {
    EXPECT_NE(socket_, NET_NO_SOCKET);
    bound_ = netSocketBind(socket_, NetAddr{kLoopback, port}) == 0;
    EXPECT_TRUE(bound_) << "port " << port;
}

LoopbackSocket::~LoopbackSocket() { netSocketClose(socket_); }

void LoopbackSocket::send(NetAddr to, uint8_t version, uint8_t type, const Bytes& payload) {
    ASSERT_EQ(to.ip >> 24, 127u) << "the tests send to loopback only";
    const Bytes f = frameOf(version, type, payload);
    EXPECT_EQ(netSocketSendTo(socket_, f.data(), f.size(), to), int(f.size()));
}

bool LoopbackSocket::receiveAny(Datagram* d, int waitMs) {
    const DWORD end = GetTickCount() + DWORD(waitMs);
    uint8_t buf[2048];
    for (;;) {
        const LONG left = LONG(end - GetTickCount());
        if (left < 0) return false;
        const int n = netSocketRecvFrom(socket_, buf, sizeof buf, &d->from, int(left));
        if (n == NET_RECV_FAIL) return false;
        if (n < 0) continue;
        d->bytes.assign(buf, buf + n);
        return true;
    }
}

bool LoopbackSocket::receive(uint8_t type, Datagram* d, int waitMs) {
    const DWORD end = GetTickCount() + DWORD(waitMs);
    for (;;) {
        const LONG left = LONG(end - GetTickCount());
        if (left < 0 || !receiveAny(d, int(left))) return false;
        if (d->type() == type) return true;
    }
}

std::vector<Datagram> LoopbackSocket::collectAll(int waitMs) {
    std::vector<Datagram> out;
    const DWORD end = GetTickCount() + DWORD(waitMs);
    Datagram d;
    for (;;) {
        const LONG left = LONG(end - GetTickCount());
        if (left < 0 || !receiveAny(&d, int(left))) return out;
        out.push_back(d);
    }
}

std::vector<Datagram> LoopbackSocket::collect(uint8_t type, int waitMs) {
    std::vector<Datagram> out;
    const DWORD end = GetTickCount() + DWORD(waitMs);
    Datagram d;
    for (;;) {
        const LONG left = LONG(end - GetTickCount());
        if (left < 0 || !receive(type, &d, int(left))) return out;
        out.push_back(d);
    }
}
