#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "netSocket.h"

namespace {

sockaddr_in toSockaddr(NetAddr a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(a.ip);
    sa.sin_port = htons(a.port);
    return sa;
}

int fdOf(NetSocket s) { return int(s); }

}  // namespace

void netStartup() {}

NetSocket netSocketOpen() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    return fd < 0 ? NET_NO_SOCKET : NetSocket(fd);
}

int netSocketBind(NetSocket s, NetAddr local) {
    sockaddr_in sa = toSockaddr(local);
    if (::bind(fdOf(s), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return 0;
    return errno == EADDRINUSE ? NET_ERR_ADDR_IN_USE : errno;
}

bool netSocketSetSendBuffer(NetSocket s, int bytes) {
    return ::setsockopt(fdOf(s), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
}

bool netSocketSetRecvBuffer(NetSocket s, int bytes) {
    return ::setsockopt(fdOf(s), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

bool netSocketLocalAddr(NetSocket s, NetAddr* local) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fdOf(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return false;
    *local = NetAddr{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
    return true;
}

bool netSocketLocalAddrFor(NetAddr peer, uint32_t* localIp) {
    // A UDP connect only picks the route; nothing is sent.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in to = toSockaddr(NetAddr{peer.ip, peer.port ? peer.port : uint16_t(9)});
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0;
    ::close(fd);
    if (ok) *localIp = ntohl(sa.sin_addr.s_addr);
    return ok;
}

int netSocketSendTo(NetSocket s, const uint8_t* data, size_t n, NetAddr to) {
    sockaddr_in sa = toSockaddr(to);
    ssize_t r =
        ::sendto(fdOf(s), data, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return r < 0 ? -1 : int(r);
}

int netSocketRecvFrom(NetSocket s, uint8_t* buf, size_t cap, NetAddr* from, int waitMs) {
    *from = NetAddr{};
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // Under load a datagram is usually waiting: try first, wait only if not.
    // MSG_TRUNC reports the datagram's real length, so an oversized one is
    // told as Winsock tells it.
    ssize_t r = ::recvfrom(fdOf(s), buf, cap, MSG_TRUNC | MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&sa), &len);
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{fdOf(s), POLLIN, 0};
        int ready = ::poll(&p, 1, waitMs);
        if (ready < 0) return errno == EINTR ? NET_RECV_IDLE : NET_RECV_FAIL;
        if (ready == 0) return NET_RECV_IDLE;
        len = sizeof sa;
        r = ::recvfrom(fdOf(s), buf, cap, MSG_TRUNC | MSG_DONTWAIT,
                       reinterpret_cast<sockaddr*>(&sa), &len);
    }
    if (r < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? NET_RECV_IDLE : NET_RECV_FAIL;
    *from = NetAddr{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
    if (size_t(r) > cap) {
        errno = EMSGSIZE;
        return NET_RECV_TOO_LONG;
    }
    return int(r);
}

void netSocketWake(NetSocket s) {
    // Closing does not wake a blocked receiver on Linux; a shutdown does, even
    // on an unconnected datagram socket (it returns ENOTCONN but wakes).
    ::shutdown(fdOf(s), SHUT_RDWR);
}

void netSocketClose(NetSocket s) { ::close(fdOf(s)); }

int netSocketLastError() { return errno; }

uint32_t netAddrFromDotted(const char* text) { return ntohl(::inet_addr(text)); }
