// The one link state record of a test tool. Every change that spans more
// than one field is made whole under `lock`, which the handling of each
// received datagram, netTick, the opens, netClose and the operator's commands
// take; it is never held across a view call. Fields are atomic as well, so
// the status line and the details may read a single one without the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "netTypes.h"

struct NetRole;

// An address packed so that the whole of it is replaced in one atomic store.
inline uint64_t netAddrPack(NetAddr a) { return (uint64_t(a.ip) << 16) | a.port; }
inline NetAddr netAddrUnpack(uint64_t v) {
    return NetAddr{uint32_t(v >> 16), uint16_t(v & 0xFFFF)};
}

struct NetLinkState {
    std::mutex lock;
    std::atomic<const NetRole*> role{nullptr};
    std::atomic<intptr_t> linkSocket{NET_NO_SOCKET};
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
};

extern NetLinkState netLinkState;

// Back to the state at program start (tests only; no receive thread may run).
void netLinkStateReset();

// 1 while the reader is logged in.
inline int netLoggedIn() { return netLinkState.netLoggedIn.load(); }

// State byte of substation 0..33.
uint8_t netSubstationState(int substation);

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
