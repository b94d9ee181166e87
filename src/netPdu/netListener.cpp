/*
 * Serves many readers over one socket. The receive thread hands each datagram to handle, which
 * finds the reader by login name, by the address its challenge went to or by its logged-in
 * address, and lets that reader's link judge the frame. The verdict then updates the address
 * tables and the guard, and the owner is told. The table_ mutex covers all of this along with tick
 * and the commands, and link locks are taken inside it. Owner callbacks made under it must not
 * call back into methods that lock it.
 */
#include "netListener.h"

#include <cstring>

#include "netDiagLink.h"
#include "netFrame.h"
#include "netLink.h"
#include "netListen.h"
#include "netMessages.h"
#include "netRecv.h"
#include "netSocket.h"

namespace {

constexpr int kSocketBuffer = 0x80000;

// The device name a login request carries, up to its first NUL.
std::string loginName(const uint8_t* p, size_t len) {
    size_t k = 0;
    while (k < len && k < NET_DEV_FIELD_LEN && p[k] != 0) ++k;
    return std::string(reinterpret_cast<const char*>(p), k);
}

}  // namespace

const char* netReaderReasonName(NetReaderReason r) {
    switch (r) {
        case NetReaderReason::LoggedIn:
            return "logged in";
        case NetReaderReason::LoggedInAgain:
            return "logged in again";
        case NetReaderReason::NewAddress:
            return "logged in from a new address";
        case NetReaderReason::TimedOut:
            return "timed out";
        case NetReaderReason::Closed:
            return "closed";
    }
    return "?";
}

NetListener::NetListener(NetListenerOwner& owner) : owner_(owner) {}

NetListener::~NetListener() { close(); }

int NetListener::open(uint16_t port) {
    close();
    const NetSocket s = netSocketOpen();
    if (s == NET_NO_SOCKET) return NET_OPEN_FAILED;
    const int err = netSocketBind(s, NetAddr{0, port});
    if (err != 0) {
        netSocketClose(s);
        return err == NET_ERR_ADDR_IN_USE ? NET_OPEN_PORT_IN_USE : NET_OPEN_FAILED;
    }
    netSocketSetSendBuffer(s, kSocketBuffer);
    netSocketSetRecvBuffer(s, kSocketBuffer);
    NetAddr local;
    // Port, socket and running_ are all set before the thread starts, because recvLoop reads them
    // at once and would end immediately if running_ were still false.
    localPort_ = netSocketLocalAddr(s, &local) ? local.port : port;
    socket_ = s;
    running_ = true;
    thread_ = std::thread(&NetListener::recvLoop, this);
    return NET_OPEN_OK;
}

// The thread is joined before table_ is locked, since it may be waiting for that lock in handle.
// The socket is closed last, after the thread and the links that send on it are done.
void NetListener::close() {
    running_ = false;
    const NetSocket s = socket_.load();
    if (s != NET_NO_SOCKET) netSocketWake(s);
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> g(table_);
    for (auto& [name, r] : byName_) {
        // Only readers still logged in are reported, and before r->in is cleared, because it holds
        // the address to report.
        if (r->in) owner_.readerOut(name, netAddrUnpack(r->in), NetReaderReason::Closed);
        netClose(r->link);
        r->in = 0;
        r->challenged = 0;
    }
    byAddr_.clear();
    challenged_.clear();
    if (s != NET_NO_SOCKET) netSocketClose(s);
    socket_ = NET_NO_SOCKET;
}

bool NetListener::kernelDrops(uint32_t* drops) const {
    const NetSocket s = socket_.load();
    return s != NET_NO_SOCKET && netSocketKernelDrops(s, drops);
}

bool NetListener::recvBuffer(int* asked, int* granted) const {
    const NetSocket s = socket_.load();
    return s != NET_NO_SOCKET && netSocketRecvBuffer(s, asked, granted);
}

void NetListener::recvLoop() {
    uint8_t buf[NET_RX_BUF_LEN];
    while (running_.load()) {
        NetAddr from;
        // The wait is bounded, so running_ is looked at again even when no datagram comes.
        const int n = netSocketRecvFrom(socket_.load(), buf, sizeof buf, &from, NET_RECV_WAIT_MS);
        if (n >= 0) handle(buf, size_t(n), from);
        // Idle, failed or longer than a frame: nothing a reader's link takes.
    }
}

// A link is made on the first login request for a name the owner has a password for; later
// requests find the same one. Returns nullptr for an unknown name and stores nothing then. Called
// with table_ held.
NetListener::Reader* NetListener::readerFor(const std::string& name) {
    auto at = byName_.find(name);
    if (at != byName_.end()) return at->second.get();
    std::string password;
    if (!owner_.password(name, &password)) return nullptr;
    auto r = std::make_unique<Reader>();
    r->name = name;
    netListenAttach(r->link, socket_.load(), localPort_.load(), name.c_str(), password.c_str());
    r->link.sendHook = sendHook_.load();
    owner_.linkMade(name, r->link);
    // Taken before r is moved into the table. The Reader stays at this address, so the plain
    // pointers in the address tables survive a rehash of byName_.
    Reader* made = r.get();
    byName_.emplace(name, std::move(r));
    return made;
}

// Reports a datagram that no reader's link handled. f.bytes points into buf or the local copy, so
// an observer can use it only during the call.
void NetListener::tellStranger(const uint8_t* buf, size_t n, NetAddr from, NetVerdict v) {
    if (diag.empty()) return;
    uint8_t shown[NET_RX_BUF_LEN];
    NetDiagFrame f{};
    f.timeUs = netDiagNow();
    f.dir = NetDiagDir::In;
    f.listening = true;
    f.peer = from;
    f.localPort = localPort_.load();
    f.bytes = netShownBytes(buf, n, true, shown);
    f.len = n;
    // Datagrams shorter than a header get here as well, so the type byte is read only when it
    // exists and is 0 otherwise.
    f.type = n > 5 ? buf[5] : 0;
    f.tagReport = n > 5 && buf[5] == CP_TAG_REPORT;
    f.verdict = v;
    f.name = "";
    diag.tell([&f](NetDiagObserver& o) { o.frame(f); });
}

void NetListener::refuse(const uint8_t* buf, size_t n, NetAddr from, const std::string& name) {
    // The answer the one-reader role gives a name it does not know.
    uint8_t frame[NET_HEADER_LEN + 1];
    const uint8_t result = NET_RESULT_UNKNOWN_DEVICE;
    const size_t len = netFrameBuild(frame, NET_VERSION_4, CP_LOGIN_ACK, &result, 1);
    // A hook takes the place of the socket, so with one set nothing is sent here.
    if (NetSendHook hook = sendHook_.load())
        hook(frame, len, from);
    else
        netSocketSendTo(socket_.load(), frame, len, from);
    tellStranger(buf, n, from, NetVerdict::UnknownName);
    owner_.unknownName(name, from);
}

void NetListener::handle(const uint8_t* buf, size_t n, NetAddr from) {
    const uint64_t key = netAddrPack(from);
    std::lock_guard<std::mutex> g(table_);
    Reader* r = nullptr;
    // The type routes; the link's own check judges the rest (a report's CRC
    // is worked out once).
    const uint8_t type = n >= NET_HEADER_LEN ? netFrameType(buf) : 0;
    // The name decides the route, so a login request is checked before its payload is read. No
    // tracer is passed, as the link checks the frame again with its own. A damaged request falls
    // through to the address lookup below.
    if (type == CP_LOGIN_REQ && netFrameCheck(buf, n, NET_LISTEN_CODES) == NetFrameCheck::Ok) {
        const std::string name = loginName(netFramePayload(buf), n - NET_HEADER_LEN);
        // Asked before readerFor, so a held address causes no password lookup and gets no reply.
        if (!guard_.mayChallenge(from.ip, name, guardNow())) {
            tellStranger(buf, n, from, NetVerdict::SlowedDown);
            return;
        }
        r = readerFor(name);
        if (!r) {
            refuse(buf, n, from, name);
            return;
        }
        // Its new challenge belongs to this address alone.
        if (r->challenged) challenged_.erase(r->challenged);
        r->challenged = key;
        challenged_[key] = r;
    } else if (type == CP_AUTH_REQ) {
        // Looked up before byAddr_, because a reader answering its first challenge has no
        // logged-in address yet.
        auto at = challenged_.find(key);
        if (at != challenged_.end()) r = at->second;
    }
    if (!r) {
        auto at = byAddr_.find(key);
        if (at != byAddr_.end()) r = at->second;
    }
    if (!r) {
        tellStranger(buf, n, from, NetVerdict::NotFromReader);
        return;
    }
    // Must be read before netRecvHandle, which sets the logged-in flag when it accepts the answer.
    const bool wasIn = r->in != 0 && netLoggedIn(r->link);
    const NetVerdict v = netRecvHandle(r->link, buf, n, from);
    if (v == NetVerdict::AnswerWrongDigest || v == NetVerdict::AnswerBadLength) {
        // The link has ended the challenge (another answer is refused as
        // answering none); the address is one failure closer to a hold.
        const NetGuardHold hold = guard_.failed(from.ip, r->name, guardNow());
        if (hold.seconds > 0) owner_.slowedDown(r->name, from, hold.failures, hold.seconds);
        return;
    }
    if (v != NetVerdict::LoginAccepted) return;
    guard_.succeeded(from.ip, r->name);
    challenged_.erase(key);
    r->challenged = 0;
    const uint64_t old = r->in;
    // A reader has one logged-in address. After a move from port 5000 to 5001 the entry for 5000
    // goes, and datagrams from there no longer reach the link by it.
    if (old && old != key) byAddr_.erase(old);
    byAddr_[key] = r;
    r->in = key;
    NetReaderReason reason = NetReaderReason::LoggedIn;
    // The same address while still in gives LoggedInAgain, another address gives NewAddress. After
    // a timeout tick has set r->in to 0, so the next login is a plain LoggedIn.
    if (wasIn) reason = old == key ? NetReaderReason::LoggedInAgain : NetReaderReason::NewAddress;
    if (old && old != key && !wasIn) reason = NetReaderReason::NewAddress;
    owner_.readerIn(r->name, from, reason);
}

void NetListener::tick() {
    std::lock_guard<std::mutex> g(table_);
    for (auto& [name, r] : byName_) {
        netTick(r->link);
        // The link decides the timeout; this only notices it. Clearing r->in makes sure the owner
        // is told once.
        if (r->in && !netLoggedIn(r->link)) {
            const uint64_t was = r->in;
            byAddr_.erase(was);
            r->in = 0;
            owner_.readerOut(name, netAddrUnpack(was), NetReaderReason::TimedOut);
        }
    }
}

// True means the call was passed on for a logged-in reader, not that the reader or the tag has
// answered. An unknown name and a reader that is not in both give false.
bool NetListener::callTag(const std::string& name, int substation, uint32_t tagId, int lightMode,
                          int alertLength) {
    std::lock_guard<std::mutex> g(table_);
    auto at = byName_.find(name);
    if (at == byName_.end() || !netLoggedIn(at->second->link)) return false;
    netCmdLabelAlarm(at->second->link, substation, tagId, lightMode, alertLength);
    return true;
}

bool NetListener::sms(const std::string& name, int substation, uint32_t tagId, int msgNo,
                      const char* text) {
    std::lock_guard<std::mutex> g(table_);
    auto at = byName_.find(name);
    if (at == byName_.end() || !netLoggedIn(at->second->link)) return false;
    netCmdSms(at->second->link, substation, tagId, msgNo, text);
    return true;
}

NetLink* NetListener::link(const std::string& name) {
    std::lock_guard<std::mutex> g(table_);
    auto at = byName_.find(name);
    return at == byName_.end() ? nullptr : &at->second->link;
}

size_t NetListener::readersIn() {
    std::lock_guard<std::mutex> g(table_);
    return byAddr_.size();
}

// Stored for links made later and set on those that exist. The lock keeps a reader that is just
// being made from missing the change.
void NetListener::setSendHook(NetSendHook hook) {
    std::lock_guard<std::mutex> g(table_);
    sendHook_ = hook;
    for (auto& [name, r] : byName_) r->link.sendHook = hook;
}

void NetListener::setGuardClock(GuardClock clock) { guardClock_ = clock; }

// A clock set from outside replaces the steady clock, and nullptr brings it back.
int64_t NetListener::guardNow() const {
    const GuardClock c = guardClock_.load();
    return c ? c() : netGuardNow();
}
