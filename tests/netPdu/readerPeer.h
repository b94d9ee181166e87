// The reader's side of the link in tests: a UDP socket on a loopback address
// with an ephemeral port, sending frames and receiving with bounded waits.
#pragma once

#include <cstdint>

#include "bytes.h"
#include "loopbackSocket.h"
#include "netSocket.h"

constexpr uint32_t kOtherLoopback = 0x7F000002;  // 127.0.0.2, "another reader"

class ReaderPeer {
  public:
    explicit ReaderPeer(uint32_t ip = kLoopback);
    ~ReaderPeer();
    ReaderPeer(const ReaderPeer&) = delete;
    ReaderPeer& operator=(const ReaderPeer&) = delete;

    NetAddr addr() const { return socket_.addr(); }
    void send(NetAddr to, uint8_t version, uint8_t type, const Bytes& payload) const;
    void sendRaw(NetAddr to, const Bytes& datagram) const;
    // The next datagram within waitMs; false when none came.
    bool receive(Datagram* d, int waitMs = 3000) const;
    // True when nothing is waiting right now.
    bool idle() const;

  private:
    LoopbackSocket socket_;
};

// False where a socket bound to 127.0.0.2 still sends from 127.0.0.1 (seen
// under Wine), so no test can play a reader at another address there.
bool otherLoopbackSenderWorks();
constexpr const char* kNoOtherSender =
    "this socket layer cannot send from a second loopback address";

// A port no socket holds at the moment of asking.
uint16_t freeUdpPort();

// netClose under a watchdog: the process ends with a message when the receive
// thread does not end within the bound.
void closeWithin(int seconds);

// Payload of a frame (empty when it is shorter than a header).
Bytes payloadOf(const Bytes& frame);

// A substation list in the newer layout; count may differ from what follows.
inline Bytes substationList(uint8_t count, const Bytes& states) {
    Bytes p(5, 0);
    p[4] = count;
    for (uint8_t v : states) p.push_back(v);
    return p;
}
