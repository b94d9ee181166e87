// The receive thread and what the role handlers share. Called on the
// user-interface thread unless a comment says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netDiag.h"
#include "netLinkState.h"

// How long one receive waits before the thread looks at recvRunning again.
constexpr int NET_RECV_WAIT_MS = 100;

// Sets every substation to 2 and starts the receive thread on linkSocket.
// Only after netLinkRelease, so no earlier thread still runs.
void netRecvStart();
// Ends the receive thread (waiting for it) and closes linkSocket. Safe when
// nothing is open.
void netLinkRelease();

// Receive thread: body and one datagram.
void netRecvThread();
void netRecvProcess();
// Receive thread: checks one received datagram of n bytes (at most
// NET_RX_BUF_LEN) and hands a valid frame to the role's dispatcher. No socket
// involved, so fuzzing and tests feed it directly.
void netRecvHandle(const uint8_t* buf, size_t n, NetAddr from);
// Receive thread: a datagram longer than the buffer, of which buf holds the
// n bytes read; told as longer than a frame, never handled.
void netRecvTooLong(const uint8_t* buf, size_t n, NetAddr from);

// Receive thread: a tag report laid out from layout (NET_LAYOUT_V4/_V2) goes
// to the report sink while the reader is logged in; returns its fate.
NetVerdict netTagReportHandOver(const uint8_t* p, size_t len, size_t layout);
// Receive thread: stores a substation list whose count byte is at countOffset.
void netSubstationStore(const uint8_t* p, size_t len, size_t countOffset);

// True when from has the IPv4 address of peerAddr (any port).
inline bool netFromPeer(NetAddr from) {
    return from.ip == netAddrUnpack(netLinkState.peerAddr.load()).ip;
}
