// One UDP port, one receive thread, many readers: each reader that logs in
// gets a NetLink of its own (its own challenge, timing, observers), found by
// its address and port. The owner (a site) decides who may log in. A
// challenge takes one answer, and an address that keeps answering wrongly is
// slowed down (netGuard.h).
//
// Lock order: the listener's table, then a link, then whatever the link's
// observers take (a registry), then a diagnostics log. The owner's callbacks
// run with the table lock held: they must not call back into the listener.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "netGuard.h"
#include "netLinkState.h"
#include "netObservers.h"

enum class NetReaderReason {
    LoggedIn,       // in: the first login of this reader
    LoggedInAgain,  // in: logged in again from the address it had
    NewAddress,     // in: logged in again from another address or port; the link moved
    TimedOut,       // out: no heartbeat within the link's time-out
    Closed,         // out: the listener closed
};
const char* netReaderReasonName(NetReaderReason r);

class NetListenerOwner {
  public:
    virtual ~NetListenerOwner() = default;
    // The password of the named device (bytes as on the wire); false: not a
    // reader of this owner, refused as an unknown device name.
    virtual bool password(const std::string& name, std::string* password) = 0;
    // A link was made for name, before its first datagram: add its observers.
    virtual void linkMade(const std::string& /*name*/, NetLink& /*link*/) {}
    virtual void unknownName(const std::string& /*name*/, NetAddr /*from*/) {}
    virtual void readerIn(const std::string& /*name*/, NetAddr /*from*/, NetReaderReason) {}
    virtual void readerOut(const std::string& /*name*/, NetAddr /*from*/, NetReaderReason) {}
    // from's answers to name's challenges were wrong too often: its login
    // requests for name get no challenge for holdSeconds.
    virtual void slowedDown(const std::string& /*name*/, NetAddr /*from*/, int /*failures*/,
                            int /*holdSeconds*/) {}
};

class NetListener {
  public:
    explicit NetListener(NetListenerOwner& owner);
    ~NetListener();
    NetListener(const NetListener&) = delete;
    NetListener& operator=(const NetListener&) = delete;

    // Binds port on every local address and starts the receive thread:
    // NET_OPEN_OK, NET_OPEN_PORT_IN_USE or NET_OPEN_FAILED.
    int open(uint16_t port);
    // Ends the thread, tells every logged-in reader out (Closed), closes the socket.
    void close();
    uint16_t localPort() const { return localPort_.load(); }
    // The datagrams the system dropped on the port's socket since it opened,
    // and the receive buffer asked for and granted (netSocket.h); false where
    // the platform cannot tell and while closed. Any thread.
    bool kernelDrops(uint32_t* drops) const;
    bool recvBuffer(int* asked, int* granted) const;

    // One received datagram (the receive thread; fuzzing and tests feed it).
    void handle(const uint8_t* buf, size_t n, NetAddr from);
    // The one-second tick: every link's timing.
    void tick();

    // Operator's commands to one reader; false when it is not logged in.
    bool callTag(const std::string& name, int substation, uint32_t tagId, int lightMode,
                 int alertLength);
    bool sms(const std::string& name, int substation, uint32_t tagId, int msgNo, const char* text);
    // The reader's link (made at its first login request), or nullptr. The
    // link lives as long as the listener.
    NetLink* link(const std::string& name);
    // Readers logged in now.
    size_t readersIn();

    // Every link's sends go to hook (nullptr: the socket), for fuzzing.
    void setSendHook(NetSendHook hook);
    // Datagrams no reader's link takes: unknown names, strangers.
    NetObserverList<NetDiagObserver> diag;

    // The guard's clock, seconds on a steady clock; nullptr: netGuardNow
    // (tests and fuzzing fix the time).
    using GuardClock = int64_t (*)();
    void setGuardClock(GuardClock clock);

  private:
    struct Reader {
        std::string name;
        NetLink link;
        uint64_t challenged = 0;  // the address its pending challenge went to
        uint64_t in = 0;          // the address it is logged in from (0: out)
    };
    Reader* readerFor(const std::string& name);
    void refuse(const uint8_t* buf, size_t n, NetAddr from, const std::string& name);
    void tellStranger(const uint8_t* buf, size_t n, NetAddr from, NetVerdict v);
    void recvLoop();
    int64_t guardNow() const;

    NetListenerOwner& owner_;
    std::mutex table_;  // first in the lock order
    std::unordered_map<std::string, std::unique_ptr<Reader>> byName_;
    std::unordered_map<uint64_t, Reader*> byAddr_;      // logged in, by address and port
    std::unordered_map<uint64_t, Reader*> challenged_;  // a challenge pending, by address
    std::atomic<intptr_t> socket_{NET_NO_SOCKET};
    std::atomic<uint16_t> localPort_{0};
    std::atomic<bool> running_{false};
    std::atomic<NetSendHook> sendHook_{nullptr};
    NetGuard guard_;  // under table_
    std::atomic<GuardClock> guardClock_{nullptr};
    std::thread thread_;
};
