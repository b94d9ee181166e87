// The reader's side of the link for the GUI tests: one role per test
// program, on loopback only, with bounded waits.
#pragma once

#include <cstdint>
#include <memory>

#include "bytes.h"
#include "guiHarness_win32.h"
#include "loopbackSocket.h"

// What the tests need of a reader, whatever the tool's role.
class Reader {
  public:
    virtual ~Reader() = default;
    // Starts the page (for the dialing tool at 127.0.0.1) and logs the
    // reader in; false when the login did not complete.
    virtual bool startAndLogIn(Gui& gui) = 0;
    void sendTag(uint32_t tagId, uint8_t substation, uint8_t state, const Bytes& extra,
                 int8_t rssi);
    // States of substations 0.. as the reader's keep-alive carries them;
    // waits for the tool's answer.
    void sendStates(const Bytes& states);
    // An answer of the given type with no payload (the tool does not read it).
    void sendAnswer(uint8_t type);
    uint8_t callType() const { return types_.call; }
    uint8_t smsType() const { return types_.sms; }
    LoopbackSocket& socket() { return sock_; }

  protected:
    // The message types of the role.
    struct Types {
        uint8_t tagReport, keepAlive, keepAliveAck, call, sms;
    };
    Reader(NetAddr local, const Types& types) : sock_(local), types_(types) {}

    LoopbackSocket sock_;
    NetAddr tool_{};  // where the tool's link is
    Types types_;
};

// The reader of this program's role.
std::unique_ptr<Reader> makeReader();
