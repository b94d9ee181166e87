#include <winsock2.h>
#include <ws2tcpip.h>

#include "netSocket.h"

namespace {

sockaddr_in toSockaddr(NetAddr a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(a.ip);
    sa.sin_port = htons(a.port);
    return sa;
}

SOCKET handleOf(NetSocket s) { return SOCKET(s); }

}  // namespace

void netStartup() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) WSACleanup();
}

NetSocket netSocketOpen() {
    SOCKET h = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    return h == INVALID_SOCKET ? NET_NO_SOCKET : NetSocket(h);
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

bool netSocketLocalAddr(NetSocket s, NetAddr* local) {
    sockaddr_in sa{};
    int len = sizeof sa;
    if (::getsockname(handleOf(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return false;
    *local = NetAddr{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
    return true;
}

int netSocketSendTo(NetSocket s, const uint8_t* data, size_t n, NetAddr to) {
    sockaddr_in sa = toSockaddr(to);
    int r = ::sendto(handleOf(s), reinterpret_cast<const char*>(data), int(n), 0,
                     reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return r == SOCKET_ERROR ? -1 : r;
}

int netSocketRecvFrom(NetSocket s, uint8_t* buf, size_t cap, NetAddr* from, int waitMs) {
    *from = NetAddr{};
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(handleOf(s), &readable);
    timeval tv{waitMs / 1000, (waitMs % 1000) * 1000};
    int ready = ::select(0, &readable, nullptr, nullptr, &tv);
    if (ready == SOCKET_ERROR) return NET_RECV_FAIL;
    if (ready == 0) return NET_RECV_IDLE;
    sockaddr_in sa{};
    int len = sizeof sa;
    // A datagram longer than cap fails with WSAEMSGSIZE and is lost.
    int r = ::recvfrom(handleOf(s), reinterpret_cast<char*>(buf), int(cap), 0,
                       reinterpret_cast<sockaddr*>(&sa), &len);
    if (r == SOCKET_ERROR) return NET_RECV_FAIL;
    *from = NetAddr{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
    return r;
}

void netSocketWake(NetSocket) {
    // Nothing wakes a select on Windows short of closing the handle, which
    // must stay valid until the receive thread has ended; the receive wait is
    // short instead.
}

void netSocketClose(NetSocket s) { ::closesocket(handleOf(s)); }

int netSocketLastError() { return WSAGetLastError(); }

uint32_t netAddrFromDotted(const char* text) { return ntohl(::inet_addr(text)); }
