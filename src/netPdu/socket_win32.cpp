#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include "netSocket.h"

namespace {

// Under Wine every Winsock call is a round trip through the wine server, and a
// wait on a socket (select, a blocking receive) costs several. So sockets are
// non-blocking and a receive takes what is queued. When nothing is, the
// thread first sleeps (no round trip) and tries again: while reports flow,
// those that came during the sleep are then taken one after the other without
// a wait each. Only when the sleep brought nothing does it wait on the socket,
// so a quiet link costs a wake-up per wait bound and answers a login at once.
// The sleep is short beside the receive buffer: 20 000 reports/s queue 200.
constexpr int kEmptySleepMs = 10;
// A send that finds the buffer full waits at most this long for room.
constexpr int kSendWaitMs = 1000;

sockaddr_in toSockaddr(NetAddr a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(a.ip);
    sa.sin_port = htons(a.port);
    return sa;
}

SOCKET handleOf(NetSocket s) { return SOCKET(s); }

// One receive on the non-blocking socket: a length, or NET_RECV_IDLE when
// nothing is queued.
int receiveNow(SOCKET h, uint8_t* buf, size_t cap, NetAddr* from) {
    sockaddr_in sa{};
    int len = sizeof sa;
    // A datagram longer than cap fails with WSAEMSGSIZE, its first cap bytes
    // in buf and the rest lost.
    int r = ::recvfrom(h, reinterpret_cast<char*>(buf), int(cap), 0,
                       reinterpret_cast<sockaddr*>(&sa), &len);
    if (r == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        if (error == WSAEMSGSIZE) {
            if (sa.sin_family == AF_INET)
                *from = NetAddr{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
            return NET_RECV_TOO_LONG;
        }
        return error == WSAEWOULDBLOCK ? NET_RECV_IDLE : NET_RECV_FAIL;
    }
    *from = NetAddr{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
    return r;
}

}  // namespace

void netStartup() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) WSACleanup();
}

NetSocket netSocketOpen() {
    SOCKET h = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (h == INVALID_SOCKET) return NET_NO_SOCKET;
    // A blocking socket would hold a receive past its wait bound.
    u_long nonBlocking = 1;
    if (::ioctlsocket(h, FIONBIO, &nonBlocking) != 0) {
        ::closesocket(h);
        return NET_NO_SOCKET;
    }
    return NetSocket(h);
}

int netSocketBind(NetSocket s, NetAddr local) {
    sockaddr_in sa = toSockaddr(local);
    if (::bind(handleOf(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return 0;
    return WSAGetLastError();
}

bool netSocketSetSendBuffer(NetSocket s, int bytes) {
    return ::setsockopt(handleOf(s), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes),
                        sizeof bytes) == 0;
}

bool netSocketSetRecvBuffer(NetSocket s, int bytes) {
    return ::setsockopt(handleOf(s), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes),
                        sizeof bytes) == 0;
}

// Winsock grants the buffer asked and tells no drop count: neither is known.
bool netSocketRecvBuffer(NetSocket, int*, int*) { return false; }

bool netSocketKernelDrops(NetSocket, uint32_t*) { return false; }

bool netSocketLocalAddr(NetSocket s, NetAddr* local) {
    sockaddr_in sa{};
    int len = sizeof sa;
    if (::getsockname(handleOf(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return false;
    *local = NetAddr{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
    return true;
}

bool netSocketLocalAddrFor(NetAddr peer, uint32_t* localIp) {
    // A UDP connect only picks the route; nothing is sent.
    SOCKET fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd == INVALID_SOCKET) return false;
    sockaddr_in to = toSockaddr(NetAddr{peer.ip, peer.port ? peer.port : uint16_t(9)});
    sockaddr_in sa{};
    int len = sizeof sa;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0;
    ::closesocket(fd);
    if (ok) *localIp = ntohl(sa.sin_addr.s_addr);
    return ok;
}

int netSocketSendTo(NetSocket s, const uint8_t* data, size_t n, NetAddr to) {
    sockaddr_in sa = toSockaddr(to);
    for (bool waited = false;; waited = true) {
        int r = ::sendto(handleOf(s), reinterpret_cast<const char*>(data), int(n), 0,
                         reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        if (r != SOCKET_ERROR) return r;
        if (waited || WSAGetLastError() != WSAEWOULDBLOCK) return -1;
        // Full send buffer: wait for room as a blocking socket would, bounded.
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(handleOf(s), &writable);
        timeval tv{kSendWaitMs / 1000, (kSendWaitMs % 1000) * 1000};
        if (::select(0, nullptr, &writable, nullptr, &tv) != 1) return -1;
    }
}

int netSocketRecvFrom(NetSocket s, uint8_t* buf, size_t cap, NetAddr* from, int waitMs) {
    *from = NetAddr{};
    const SOCKET h = handleOf(s);
    int r = receiveNow(h, buf, cap, from);
    if (r != NET_RECV_IDLE || waitMs <= 0) return r;
    const DWORD start = GetTickCount();
    Sleep(DWORD(waitMs < kEmptySleepMs ? waitMs : kEmptySleepMs));
    r = receiveNow(h, buf, cap, from);
    if (r != NET_RECV_IDLE) return r;
    const int left = waitMs - int(GetTickCount() - start);
    if (left <= 0) return NET_RECV_IDLE;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(h, &readable);
    timeval tv{left / 1000, (left % 1000) * 1000};
    int ready = ::select(0, &readable, nullptr, nullptr, &tv);
    if (ready == SOCKET_ERROR) return NET_RECV_FAIL;
    if (ready == 0) return NET_RECV_IDLE;
    return receiveNow(h, buf, cap, from);
}

void netSocketWake(NetSocket) {
    // Nothing wakes a select on Windows short of closing the handle, which
    // must stay valid until the receive thread has ended; a receive returns
    // within its wait bound instead.
}

void netSocketClose(NetSocket s) { ::closesocket(handleOf(s)); }

int netSocketLastError() { return WSAGetLastError(); }

uint32_t netAddrFromDotted(const char* text) { return ntohl(::inet_addr(text)); }
