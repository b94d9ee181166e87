#include "netDiagLink.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "netCrc16.h"
#include "netLinkState.h"
#include "netMessages.h"
#include "netRole.h"
#include "netSocket.h"

namespace {

// The largest frame the tool sends is the login answer.
constexpr size_t kHeldMax = NET_HEADER_LEN + NET_LOGIN_ACK_LEN;
// A handler sends at most one answer; room for one more.
constexpr int kHeldSlots = 2;
// A refused name is shown up to this many bytes (one past the longest name).
constexpr size_t kNameShown = NET_DEV_FIELD_LEN;

struct Held {
    uint8_t bytes[kHeldMax];
    size_t n;
    NetAddr to;
    int64_t timeUs;
};
struct HoldState {
    bool holding = false;
    int count = 0;
    Held frames[kHeldSlots];
};
thread_local HoldState hold;

NetDiagFrame frameOf(const NetLink& link, NetDiagDir dir, const uint8_t* d, size_t n, NetAddr peer,
                     NetVerdict v, int64_t timeUs) {
    const NetRole* role = netRole(link);
    NetDiagFrame f{};
    f.timeUs = timeUs;
    f.dir = dir;
    f.listening = role == &netRoleListen;
    f.peer = peer;
    f.localPort = link.localPort.load();
    f.bytes = d;
    f.len = n;
    f.type = n > 5 ? d[5] : 0;
    f.tagReport = role && n > 5 && d[5] == role->codes->tagReport;
    f.verdict = v;
    f.name = "";
    return f;
}

// The name a login request carries, printable: other bytes as \xNN.
void printableName(const uint8_t* p, size_t len, char* out, size_t cap) {
    size_t at = 0;
    size_t i = 0;
    for (; i < len && i < kNameShown && p[i] != 0 && at + 5 < cap; ++i) {
        // Bytes above 0x7F stay: they are the reader's code page, which the
        // front ends show as text.
        if (p[i] >= 0x20 && p[i] != 0x7F && p[i] != '\\')
            out[at++] = char(p[i]);
        else
            at += size_t(std::snprintf(out + at, cap - at, "\\x%02X", p[i]));
    }
    if (i < len && p[i] != 0 && at + 4 < cap)
        at += size_t(std::snprintf(out + at, cap - at, "..."));
    out[at] = 0;
}

void tellOut(NetLink& link, const uint8_t* frame, size_t n, NetAddr to, int64_t timeUs) {
    // Captures stay valid frames: the copy's password is starred and its CRC
    // made anew.
    uint8_t copy[NET_HEADER_LEN + NET_LOGIN_REQ_LEN];
    if (n == sizeof copy && frame[5] == LOGIN_REQ && netRole(link) == &netRoleDial) {
        std::memcpy(copy, frame, n);
        std::memset(copy + NET_HEADER_LEN + NET_LOGIN_PASSWORD_OFFSET, '*', NET_LOGIN_FIELD_LEN);
        const uint16_t crc = netCrc16(copy + 8, n - 8);
        copy[6] = uint8_t(crc >> 8);
        copy[7] = uint8_t(crc);
        frame = copy;
    }
    netDiagTellFrame(link, frameOf(link, NetDiagDir::Out, frame, n, to, NetVerdict::Sent, timeUs));
}

}  // namespace

NetVerdict netDiagCheckVerdict(NetFrameCheck check) {
    switch (check) {
        case NetFrameCheck::TooShort:
            return NetVerdict::TooShort;
        case NetFrameCheck::BadMagic:
            return NetVerdict::BadMagic;
        case NetFrameCheck::BadLength:
            return NetVerdict::BadLength;
        case NetFrameCheck::BadCrc:
            return NetVerdict::BadCrc;
        case NetFrameCheck::BadType:
            return NetVerdict::BadType;
        case NetFrameCheck::Ok:
            break;
    }
    return NetVerdict::Accepted;
}

void netDiagTellIn(NetLink& link, const uint8_t* d, size_t n, NetAddr from, NetVerdict verdict,
                   int64_t timeUs) {
    uint8_t room[NET_RX_BUF_LEN];
    std::vector<uint8_t> big;
    uint8_t* shown = room;
    if (n > sizeof room) {
        big.resize(n);
        shown = big.data();
    }
    d = netShownBytes(d, n, netRole(link) == &netRoleListen, shown);
    NetDiagFrame f = frameOf(link, NetDiagDir::In, d, n, from, verdict, timeUs);
    char name[4 * kNameShown + 8];
    if (verdict == NetVerdict::NameRefused && n >= NET_HEADER_LEN) {
        printableName(d + NET_HEADER_LEN, n - NET_HEADER_LEN, name, sizeof name);
        f.name = name;
    }
    netDiagTellFrame(link, f);
}

void netDiagTellFrame(NetLink& link, const NetDiagFrame& f) {
    link.diagFrames.tell([&f](NetDiagObserver& o) { o.frame(f); });
}

void netDiagTellOut(NetLink& link, const uint8_t* frame, size_t n, NetAddr to, int64_t timeUs) {
    // The dialing socket takes its port at its first send.
    if (link.localPort.load() == 0) {
        NetAddr local;
        if (netSocketLocalAddr(link.linkSocket.load(), &local)) link.localPort = local.port;
    }
    const int64_t now = timeUs;
    if (hold.holding && hold.count < kHeldSlots && n <= kHeldMax) {
        Held& h = hold.frames[hold.count++];
        std::memcpy(h.bytes, frame, n);
        h.n = n;
        h.to = to;
        h.timeUs = now;
        return;
    }
    tellOut(link, frame, n, to, now);
}

void netDiagHoldSends() {
    hold.holding = true;
    hold.count = 0;
}

void netDiagReleaseSends(NetLink& link) {
    hold.holding = false;
    for (int i = 0; i < hold.count; ++i) {
        const Held& h = hold.frames[i];
        tellOut(link, h.bytes, h.n, h.to, h.timeUs);
    }
    hold.count = 0;
}
