// The few IPv4 UDP operations the link needs. Only socket_posix.cpp and
// socket_win32.cpp reach the platform's socket interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netTypes.h"

using NetSocket = intptr_t;

// Winsock's "address in use"; the POSIX side reports EADDRINUSE as this too.
constexpr int NET_ERR_ADDR_IN_USE = 10048;
// Results of netSocketRecvFrom besides a byte count.
constexpr int NET_RECV_FAIL = -1;
constexpr int NET_RECV_IDLE = -2;
// A datagram longer than the buffer: the buffer holds its first bytes and the
// sender is known; the rest is lost.
constexpr int NET_RECV_TOO_LONG = -3;

// Starts Windows Sockets 2.2 (nothing to do elsewhere). Failure is silent.
void netStartup();

// NET_NO_SOCKET when no socket can be created.
NetSocket netSocketOpen();
// 0, or the platform's error code (NET_ERR_ADDR_IN_USE for a port in use).
int netSocketBind(NetSocket s, NetAddr local);
bool netSocketSetSendBuffer(NetSocket s, int bytes);
bool netSocketSetRecvBuffer(NetSocket s, int bytes);
// What the last netSocketSetRecvBuffer asked for and what the system granted
// of it (Linux reports twice what it grants, for its own bookkeeping; halved
// here). False where the platform cannot tell (Windows grants what is asked).
bool netSocketRecvBuffer(NetSocket s, int* asked, int* granted);
// How many datagrams the system dropped on the socket (for want of room in
// its receive buffer, mostly) since it was opened, as it counts them now; any
// thread may ask while another receives. False where the platform cannot
// tell (Windows) and for no socket.
bool netSocketKernelDrops(NetSocket s, uint32_t* drops);
// The bound local address (port 0 until the socket has one).
bool netSocketLocalAddr(NetSocket s, NetAddr* local);
// The local address the route to peer leaves from, found on a scratch socket
// that sends nothing; false when there is no route.
bool netSocketLocalAddrFor(NetAddr peer, uint32_t* localIp);
// Bytes sent, or -1.
int netSocketSendTo(NetSocket s, const uint8_t* data, size_t n, NetAddr to);
// Waits up to waitMs for one datagram. Returns its length, NET_RECV_IDLE when
// none came, NET_RECV_TOO_LONG for a datagram longer than cap (buf holds its
// first cap bytes), or NET_RECV_FAIL. *from is cleared first and holds the
// sender on success and for a datagram too long.
int netSocketRecvFrom(NetSocket s, uint8_t* buf, size_t cap, NetAddr* from, int waitMs);
// Makes a receive pending on another thread return soon; the handle stays
// valid until netSocketClose.
void netSocketWake(NetSocket s);
void netSocketClose(NetSocket s);
// The last socket error of the calling thread.
int netSocketLastError();
// Dotted-decimal text to an address in host order, as the platform's
// inet_addr reads it; 0xFFFFFFFF when it does not convert.
uint32_t netAddrFromDotted(const char* text);
