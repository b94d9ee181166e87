// The reader's socket in tests: UDP on a loopback address, sending to
// loopback only, every receive bounded in time.
#pragma once

#include <cstdint>
#include <vector>

#include "bytes.h"
#include "netSocket.h"

constexpr uint32_t kLoopback = 0x7F000001;  // 127.0.0.1

struct Datagram {
    Bytes bytes;
    NetAddr from;
    uint8_t type() const { return bytes.size() > 5 ? bytes[5] : 0; }
    uint8_t version() const { return bytes.size() > 4 ? bytes[4] : 0; }
    Bytes payload() const {
        return bytes.size() < NET_HEADER_LEN ? Bytes{}
                                             : Bytes(bytes.begin() + NET_HEADER_LEN, bytes.end());
    }
};

class LoopbackSocket {
  public:
    // Port 0: an ephemeral port.
    explicit LoopbackSocket(NetAddr local = NetAddr{kLoopback, 0});
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    bool bound() const { return bound_; }
    NetAddr addr() const { return addr_; }
    void send(NetAddr to, uint8_t version, uint8_t type, const Bytes& payload) const;
    void sendRaw(NetAddr to, const Bytes& datagram) const;
    // The next datagram within waitMs; false when none came.
    bool receiveAny(Datagram* d, int waitMs) const;
    // The next datagram of that type within waitMs, others skipped.
    bool receive(uint8_t type, Datagram* d, int waitMs) const;
    // Every datagram of that type arriving within waitMs.
    std::vector<Datagram> collect(uint8_t type, int waitMs) const;
    // Every datagram at all arriving within waitMs.
    std::vector<Datagram> collectAll(int waitMs) const;

  private:
    NetSocket socket_;
    bool bound_ = false;
    NetAddr addr_{};
};
