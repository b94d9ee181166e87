// One reader link, in either role: its state, its receive thread and its
// observers. Every change that spans more than one field is made whole under
// `lock`, which the handling of each received datagram, the tick, the opens,
// the close and the operator's commands take; it is never held across a view
// call. Fields are atomic as well, so a status line may read a single one
// without the lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "dbgTrace.h"
#include "netAnswers.h"
#include "netDiag.h"
#include "netObservers.h"
#include "netReports.h"
#include "netTypes.h"

struct NetRole;

// An address packed so that the whole of it is replaced in one atomic store.
inline uint64_t netAddrPack(NetAddr a) { return (uint64_t(a.ip) << 16) | a.port; }
inline NetAddr netAddrUnpack(uint64_t v) {
    return NetAddr{uint32_t(v >> 16), uint16_t(v & 0xFFFF)};
}

class NetLink final : public NetTracer {
  public:
    NetLink() = default;
    // Closes the link: no thread runs and no observer is told once it is gone.
    ~NetLink();
    NetLink(const NetLink&) = delete;
    NetLink& operator=(const NetLink&) = delete;

    std::mutex lock;
    std::atomic<const NetRole*> role{nullptr};
    std::atomic<intptr_t> linkSocket{NET_NO_SOCKET};
    // False when the socket is a listener's, shared by its links.
    bool ownsSocket = true;
    std::atomic<uint64_t> peerAddr{0};
    std::atomic<int32_t> recvRunning{0};
    std::atomic<int32_t> netLoggedIn{0};
    std::atomic<int32_t> linkTimeout{0};
    std::atomic<uint16_t> localPort{0};  // the socket's own port, for the diagnostics

    // dialing role
    std::atomic<int32_t> loginTimer{0};
    std::atomic<int32_t> loginStep{0};
    std::atomic<int32_t> readerVersion{0};
    char loginName[17] = "admin";
    char loginPassword[17] = "602417";

    // listening role; name and password written only while no receive thread runs
    char devName[32] = {};
    uint8_t devPassword[32] = {};
    std::atomic<uint64_t> authDigest[2] = {};
    std::atomic<uint8_t> authDigestLife{0};
    // The last challenge ran out unanswered (tells an expired answer from none asked).
    std::atomic<bool> authExpired{false};

    std::atomic<uint8_t> substationState[NET_SUBSTATIONS] = {};

    std::atomic<NetSendHook> sendHook{nullptr};
    std::atomic<NetTickHook> tickHook{nullptr};

    // Observers; add and remove from any thread but their own tells.
    NetObserverList<NetReportObserver> reports;
    NetObserverList<NetAnswerObserver> answers;
    NetObserverList<NetDiagObserver> diagFrames;
    NetObserverList<NetDiagObserver> diagTraces;

    // The receive thread of a link with a socket of its own; touched only by
    // the thread that opens and closes.
    std::thread recvThread;

    bool tracing() const override { return !diagTraces.empty(); }
    void trace(const char* text) override {
        diagTraces.tell([text](NetDiagObserver& o) { o.trace(text); });
    }
};

// Back to the state at program start (no receive thread may run).
void netLinkReset(NetLink& link);

// 1 while the reader is logged in.
inline int netLoggedIn(const NetLink& link) { return link.netLoggedIn.load(); }
// State byte of substation 0..33 (2 outside).
uint8_t netSubstationState(const NetLink& link, int substation);
// True while a diagnostics observer takes frames: callers skip building an event otherwise.
inline bool netDiagOn(const NetLink& link) { return !link.diagFrames.empty(); }
// The role of the link; nullptr before the first open.
inline const NetRole* netRole(const NetLink& link) { return link.role.load(); }

using NetLinkLock = std::lock_guard<std::mutex>;

// Takes 1 off a counter that is above 0; true when this call brought it to 0.
// Link lock held.
template <typename T>
bool netCountDown(std::atomic<T>& counter) {
    const T v = counter.load();
    if (v <= 0) return false;
    counter = T(v - 1);
    return v == 1;
}
