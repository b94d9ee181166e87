#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#ifdef __linux__
#include <linux/sock_diag.h>
#endif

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

// The receive buffer last asked for on each descriptor (0: none), for
// netSocketRecvBuffer; descriptors past the table are not told.
constexpr int kWatched = 1024;
std::atomic<int> askedRecvBuffer[kWatched];

std::atomic<int>* askedOf(NetSocket s) {
    const int fd = fdOf(s);
    return fd >= 0 && fd < kWatched ? &askedRecvBuffer[fd] : nullptr;
}

}  // namespace

void netStartup() {}

NetSocket netSocketOpen() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) return NET_NO_SOCKET;
    if (std::atomic<int>* asked = askedOf(NetSocket(fd))) *asked = 0;
    return NetSocket(fd);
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
    if (::setsockopt(fdOf(s), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) != 0) return false;
    if (std::atomic<int>* asked = askedOf(s)) *asked = bytes;
    return true;
}

bool netSocketRecvBuffer(NetSocket s, int* asked, int* granted) {
    std::atomic<int>* a = askedOf(s);
    if (!a || *a <= 0) return false;
    int bytes = 0;
    socklen_t len = sizeof bytes;
    if (::getsockopt(fdOf(s), SOL_SOCKET, SO_RCVBUF, &bytes, &len) != 0) return false;
    *asked = *a;
#ifdef __linux__
    bytes /= 2;
#endif
    *granted = bytes;
    return true;
}

bool netSocketKernelDrops(NetSocket s, uint32_t* drops) {
#if defined(__linux__) && defined(SO_MEMINFO)
    // Asked of the socket, not carried by the datagrams (SO_RXQ_OVFL): the
    // receive stays a plain recvfrom, and the count is current even when
    // nothing comes after the drops.
    uint32_t mem[SK_MEMINFO_VARS] = {};
    socklen_t len = sizeof mem;
    if (s == NET_NO_SOCKET || ::getsockopt(fdOf(s), SOL_SOCKET, SO_MEMINFO, mem, &len) != 0 ||
        len < socklen_t((SK_MEMINFO_DROPS + 1) * sizeof mem[0]))
        return false;
    *drops = mem[SK_MEMINFO_DROPS];
    return true;
#else
    (void)s;
    (void)drops;
    return false;
#endif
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
    // MSG_NOSIGNAL makes a failed send return an error rather than raise SIGPIPE.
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

void netSocketClose(NetSocket s) {
    if (std::atomic<int>* asked = askedOf(s)) *asked = 0;
    ::close(fdOf(s));
}

int netSocketLastError() { return errno; }

uint32_t netAddrFromDotted(const char* text) { return ntohl(::inet_addr(text)); }
