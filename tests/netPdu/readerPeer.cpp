/*
 * Plays the reader in link tests through a loopback socket, and holds helpers for ports, payloads
 * and shutdown. A peer sends frames or raw datagrams to the tool and receives with a time limit,
 * so a missing answer fails a test instead of hanging it.
 */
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

ReaderPeer::ReaderPeer(uint32_t ip) : socket_(NetAddr{ip, 0}) {}

ReaderPeer::~ReaderPeer() = default;

void ReaderPeer::send(NetAddr to, uint8_t version, uint8_t type, const Bytes& payload) const {
    socket_.send(to, version, type, payload);
}

void ReaderPeer::sendRaw(NetAddr to, const Bytes& datagram) const { socket_.sendRaw(to, datagram); }

bool ReaderPeer::receive(Datagram* d, int waitMs) const { return socket_.receiveAny(d, waitMs); }

bool ReaderPeer::idle() const {
    Datagram d;
    return !receive(&d, 0);
}

bool otherLoopbackSenderWorks() {
    // Probed once per process with a real datagram; later calls return the stored result.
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
        // The predicate covers spurious wakeups and a close that finishes before the watchdog
        // starts waiting.
        if (!cv.wait_for(g, std::chrono::seconds(seconds), [&] { return done; })) {
            std::fprintf(stderr, "netClose did not end the receive thread\n");
            // Ends the process at once, because the calling thread is still stuck in netClose and
            // can't be joined.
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
