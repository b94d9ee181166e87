// The reader's side of the link for the GUI tests: one role per test
// program, on loopback only, with bounded waits.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bytes.h"
#include "guiHarness_win32.h"
#include "netSocket.h"

constexpr uint32_t kLoopback = 0x7F000001;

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

// A UDP socket on 127.0.0.1.
class LoopbackSocket {
  public:
    explicit LoopbackSocket(uint16_t port = 0);
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    bool bound() const { return bound_; }
    void send(NetAddr to, uint8_t version, uint8_t type, const Bytes& payload);
    // The next datagram of that type within waitMs, others skipped.
    bool receive(uint8_t type, Datagram* d, int waitMs);
    // The next datagram of any type.
    bool receiveAny(Datagram* d, int waitMs);
    // Every datagram of that type arriving within waitMs.
    std::vector<Datagram> collect(uint8_t type, int waitMs);
    // Every datagram at all arriving within waitMs.
    std::vector<Datagram> collectAll(int waitMs);

  private:
    NetSocket socket_;
    bool bound_ = false;
};

// What the tests need of a reader, whatever the tool's role.
class Reader {
  public:
    virtual ~Reader() = default;
    // Starts the page (for the dialing tool at 127.0.0.1) and logs the
    // reader in; false when the login did not complete.
    virtual bool startAndLogIn(Gui& gui) = 0;
    virtual void sendTag(uint32_t tagId, uint8_t substation, uint8_t state, const Bytes& extra,
                         int8_t rssi) = 0;
    // States of substations 0.. as the reader's keep-alive carries them.
    virtual void sendStates(const Bytes& states) = 0;
    virtual uint8_t callType() const = 0;
    virtual uint8_t smsType() const = 0;
    virtual LoopbackSocket& socket() = 0;
};

// The reader of this program's role.
std::unique_ptr<Reader> makeReader();
