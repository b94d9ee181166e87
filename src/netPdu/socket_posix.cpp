#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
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

// What a socket of ours has been told, kept by descriptor so that the receive
// path stores a count with one relaxed atomic write and another thread reads
// it without a lock. Descriptors past the table are not watched.
struct SocketWatch {
    std::atomic<bool> told{false};  // the system gives this socket its drop count
    std::atomic<uint32_t> drops{0};
    std::atomic<int> asked{0};  // the last receive buffer asked for; 0 none
};
constexpr int kWatched = 1024;
SocketWatch watches[kWatched];

SocketWatch* watchOf(NetSocket s) {
    const int fd = fdOf(s);
    return fd >= 0 && fd < kWatched ? &watches[fd] : nullptr;
}

// Room for the one control message asked for: the drop count.
#ifdef SO_RXQ_OVFL
constexpr size_t kControlLen = CMSG_SPACE(sizeof(uint32_t));
#else
constexpr size_t kControlLen = 1;
#endif

// One receive that does not wait. A drop count that came with the datagram
// (the system adds it only once there have been drops) is kept.
ssize_t receiveNow(int fd, uint8_t* buf, size_t cap, sockaddr_in* sa) {
    alignas(cmsghdr) unsigned char control[kControlLen];
    iovec iov{buf, cap};
    msghdr m{};
    m.msg_name = sa;
    m.msg_namelen = sizeof *sa;
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    // MSG_TRUNC reports the datagram's real length, so an oversized one is
    // told as Winsock tells it.
    const ssize_t r = ::recvmsg(fd, &m, MSG_TRUNC | MSG_DONTWAIT);
#ifdef SO_RXQ_OVFL
    if (r >= 0 && m.msg_controllen > 0) {
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SO_RXQ_OVFL) continue;
            if (c->cmsg_len < CMSG_LEN(sizeof(uint32_t))) continue;
            uint32_t drops;
            std::memcpy(&drops, CMSG_DATA(c), sizeof drops);
            if (fd < kWatched) watches[fd].drops.store(drops, std::memory_order_relaxed);
        }
    }
#endif
    return r;
}

}  // namespace

void netStartup() {}

NetSocket netSocketOpen() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) return NET_NO_SOCKET;
    if (SocketWatch* w = watchOf(NetSocket(fd))) {
        bool told = false;
#ifdef SO_RXQ_OVFL
        const int on = 1;
        told = ::setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on) == 0;
#endif
        w->drops.store(0, std::memory_order_relaxed);
        w->asked.store(0, std::memory_order_relaxed);
        w->told.store(told);
    }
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
    if (SocketWatch* w = watchOf(s)) w->asked.store(bytes);
    return true;
}

bool netSocketRecvBuffer(NetSocket s, int* asked, int* granted) {
    SocketWatch* w = watchOf(s);
    if (!w || w->asked.load() <= 0) return false;
    int bytes = 0;
    socklen_t len = sizeof bytes;
    if (::getsockopt(fdOf(s), SOL_SOCKET, SO_RCVBUF, &bytes, &len) != 0) return false;
    *asked = w->asked.load();
#ifdef __linux__
    bytes /= 2;
#endif
    *granted = bytes;
    return true;
}

bool netSocketKernelDrops(NetSocket s, uint32_t* drops) {
    SocketWatch* w = watchOf(s);
    if (!w || !w->told.load()) return false;
    *drops = w->drops.load(std::memory_order_relaxed);
    return true;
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
    // Under load a datagram is usually waiting: try first, wait only if not.
    ssize_t r = receiveNow(fdOf(s), buf, cap, &sa);
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{fdOf(s), POLLIN, 0};
        int ready = ::poll(&p, 1, waitMs);
        if (ready < 0) return errno == EINTR ? NET_RECV_IDLE : NET_RECV_FAIL;
        if (ready == 0) return NET_RECV_IDLE;
        r = receiveNow(fdOf(s), buf, cap, &sa);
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
    // Before the descriptor can be reused by the next socket.
    if (SocketWatch* w = watchOf(s)) w->told.store(false);
    ::close(fdOf(s));
}

int netSocketLastError() { return errno; }

uint32_t netAddrFromDotted(const char* text) { return ntohl(::inet_addr(text)); }
