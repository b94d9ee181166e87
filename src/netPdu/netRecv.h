// A link's receive thread and what the role handlers share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netDiag.h"
#include "netLinkState.h"

// How long one receive waits before the thread looks at recvRunning again.
constexpr int NET_RECV_WAIT_MS = 100;

// Sets every substation to 2 and starts the link's receive thread on its
// socket. Only after netLinkRelease, so no earlier thread still runs.
void netRecvStart(NetLink& link);
// Ends the receive thread (waiting for it) and closes the socket the link
// owns. Safe when nothing is open.
void netLinkRelease(NetLink& link);

// Checks one received datagram of n bytes (at most NET_RX_BUF_LEN) and hands
// a valid frame to the role's dispatcher; returns its fate. No socket
// involved, so a listener, fuzzing and tests feed it directly.
NetVerdict netRecvHandle(NetLink& link, const uint8_t* buf, size_t n, NetAddr from);
// A datagram longer than the buffer, of which buf holds the n bytes read;
// told as longer than a frame, never handled.
void netRecvTooLong(NetLink& link, const uint8_t* buf, size_t n, NetAddr from);

// Receive thread, link lock held: a tag report laid out from layout
// (NET_LAYOUT_V4/_V2) goes to the report observers while the reader is logged
// in; returns its fate.
NetVerdict netTagReportHandOver(NetLink& link, const uint8_t* p, size_t len, size_t layout);
// Receive thread, link lock held: stores a substation list whose count byte
// is at countOffset.
void netSubstationStore(NetLink& link, const uint8_t* p, size_t len, size_t countOffset);
// Link lock held: the reader logged in again over a live link.
void netReportTableReset(NetLink& link);

// True when from has the IPv4 address of peerAddr (any port).
inline bool netFromPeer(const NetLink& link, NetAddr from) {
    return from.ip == netAddrUnpack(link.peerAddr.load()).ip;
}
