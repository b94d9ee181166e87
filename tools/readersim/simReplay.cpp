#include "simReplay.h"

#include <algorithm>
#include <cstring>

#include "netCrc16.h"
#include "netFrame.h"
#include "netMessages.h"
#include "pcapFormat.h"

namespace {

// Link types a site's own capture tools write besides raw IPv4.
constexpr uint32_t kLinkEthernet = 1;
constexpr uint32_t kLinkRaw = 101;
constexpr uint32_t kLinkLinuxCooked = 113;

struct Endpoint {
    uint32_t ip = 0;
    uint16_t port = 0;
    bool operator==(const Endpoint& o) const { return ip == o.ip && port == o.port; }
};

// bytes is borrowed from the parsed packets, which must stay alive while these are used. type()
// reads without a length check, so only frames that passed wholeFrame belong here.
struct LinkFrame {
    int64_t timeUs;
    Endpoint src, dst;
    const uint8_t* bytes;
    size_t len;
    uint8_t type() const { return bytes[5]; }
};

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The IPv4 packet inside a record of the given link type.
bool ipv4Of(uint32_t linkType, const uint8_t* d, size_t n, const uint8_t** ip, size_t* ipLen) {
    size_t at = 0;
    if (linkType == PCAP_LINKTYPE_IPV4 || linkType == kLinkRaw) {
        at = 0;
    } else if (linkType == kLinkEthernet) {
        if (n < 14) return false;
        at = 14;
        uint16_t etherType = be16(d + 12);
        // The tag pushes the real EtherType from byte 12 to 16 and the IPv4 header from 14 to 18.
        // A second tag fails the 0x0800 test below.
        if (etherType == 0x8100) {  // one VLAN tag
            if (n < 18) return false;
            etherType = be16(d + 16);
            at = 18;
        }
        if (etherType != 0x0800) return false;
    } else if (linkType == kLinkLinuxCooked) {
        if (n < 16 || be16(d + 14) != 0x0800) return false;
        at = 16;
    } else {
        return false;
    }
    *ip = d + at;
    *ipLen = n - at;
    return true;
}

// Magic, length and CRC: a frame as a link would take it, without its traces.
bool wholeFrame(const uint8_t* d, size_t n) {
    if (n < NET_HEADER_LEN || std::memcmp(d, "QKRF", 4) != 0) return false;
    if (netFramePayloadLen(d) + NET_HEADER_LEN != n) return false;
    // The CRC is taken from byte 8 on and stored high byte first in bytes 6 and 7, so the type in
    // byte 5 is outside it.
    const uint16_t crc = netCrc16(d + 8, n - 8);
    return d[6] == uint8_t(crc >> 8) && d[7] == uint8_t(crc);
}

struct RoleTypes {
    SimReplayRole role;
    std::vector<uint8_t> reader, tool;
};

const RoleTypes kRoles[] = {
    {SimReplayRole::Listening,
     {CP_LOGIN_REQ, CP_AUTH_REQ, CP_TAG_REPORT, CP_HEART_BEAT_REQ, CP_LABEL_ALARM_ACK,
      CP_LABEL_ALARM_REJ, CP_SMS_ACK, CP_SMS_REJ},
     {CP_LOGIN_ACK, CP_AUTH_ACK, CP_HEART_BEAT_ACK, CP_LABEL_ALARM, CP_SMS}},
    {SimReplayRole::Dialing,
     {LOGIN_ACK, TAG_REPORT, HEART_BEAT_ACK, LABEL_ALARM_ACK, LABEL_ALARM_REJ, SMS_ACK, SMS_REJ,
      LINK_REQ},
     {LOGIN_REQ, HEART_BEAT_REQ, LABEL_ALARM, SMS, LINK_ACK}},
};

bool has(const std::vector<uint8_t>& types, uint8_t t) {
    return std::find(types.begin(), types.end(), t) != types.end();
}

// The link's role, from the first frame of either role's types.
const RoleTypes* roleOf(const std::vector<LinkFrame>& frames) {
    for (const LinkFrame& f : frames)
        for (const RoleTypes& r : kRoles)
            if (has(r.reader, f.type()) || has(r.tool, f.type())) return &r;
    return nullptr;
}

// The side of the link that keeps its address and port while the other one
// may come back from a new port: the listening tool, or the dialled reader.
// Taken from the first frame of either side.
bool fixedSide(const std::vector<LinkFrame>& frames, const RoleTypes& r, Endpoint* side) {
    // Both branches below name the same endpoint: with a listening tool it is the source of tool
    // frames and the destination of reader frames; with a dialled reader the two swap.
    const bool toolSide = r.role == SimReplayRole::Listening;
    for (const LinkFrame& f : frames) {
        if (has(r.tool, f.type())) {
            *side = toolSide ? f.src : f.dst;
            return true;
        }
        if (has(r.reader, f.type())) {
            *side = toolSide ? f.dst : f.src;
            return true;
        }
    }
    return false;
}

// A frame of the reader's types that went the reader's way on this link.
bool readersWay(const LinkFrame& f, const RoleTypes& r, const Endpoint& side) {
    if (!has(r.reader, f.type())) return false;
    return r.role == SimReplayRole::Listening ? f.dst == side : f.src == side;
}

// The tool answers an accepted login, and a heartbeat only from the reader
// logged in: either names the reader it takes reports from.
bool namesTheReader(const LinkFrame& f) {
    if (f.type() == CP_HEART_BEAT_ACK) return true;
    return f.type() == CP_AUTH_ACK && netFramePayloadLen(f.bytes) >= 1 &&
           netFramePayload(f.bytes)[0] == NET_RESULT_OK;
}

bool reportTaken(const LinkFrame& f, size_t layout) {
    NetTagReport r;
    return netTagReportDecode(netFramePayload(f.bytes), netFramePayloadLen(f.bytes), layout, &r) &&
           netTagReportWanted(r);
}

bool sentFrame(SimReplayRole role, uint8_t type) {
    return role == SimReplayRole::Listening ? type == CP_TAG_REPORT || type == CP_HEART_BEAT_REQ
                                            : type == TAG_REPORT || type == LINK_REQ;
}

}  // namespace

bool simReplayPlan(const uint8_t* bytes, size_t len, SimReplayPlan* plan, std::string* error) {
    uint32_t linkType = 0;
    std::vector<PcapPacket> packets;
    if (!pcapParse(bytes, len, &linkType, &packets, error)) return false;
    if (linkType == PCAP_LINKTYPE_USER0) {
        *error = "a capture of the serial link, not of the UDP link";
        return false;
    }

    std::vector<LinkFrame> frames;
    for (const PcapPacket& p : packets) {
        const uint8_t* ip = nullptr;
        size_t ipLen = 0;
        LinkFrame f{};
        f.timeUs = p.timeUs;
        if (!ipv4Of(linkType, p.data.data(), p.data.size(), &ip, &ipLen)) continue;
        if (!pcapIpv4UdpParse(ip, ipLen, &f.src.ip, &f.src.port, &f.dst.ip, &f.dst.port, &f.bytes,
                              &f.len))
            continue;
        if (wholeFrame(f.bytes, f.len)) frames.push_back(f);
    }

    *plan = SimReplayPlan{};
    const RoleTypes* role = roleOf(frames);
    Endpoint side;
    if (!role || !fixedSide(frames, *role, &side)) {
        *error = "no frames of a reader in it";
        return false;
    }
    plan->role = role->role;
    const bool listening = plan->role == SimReplayRole::Listening;
    bool versionKnown = false;
    int64_t firstUs = 0;
    // What the tool did with the reader's frames: it took reports and
    // heartbeats only while logged in, in the listening role only from the
    // reader that logged in, and dropped the reports its checks refuse.
    bool loggedIn = false;
    uint32_t readerIp = 0;
    for (const LinkFrame& f : frames) {
        const uint8_t type = f.type();
        if (listening && f.src == side && namesTheReader(f)) {
            loggedIn = true;
            readerIp = f.dst.ip;
        }
        if (!readersWay(f, *role, side)) continue;
        if (type == LOGIN_ACK && !listening) {
            loggedIn =
                netFramePayloadLen(f.bytes) >= 1 && netFramePayload(f.bytes)[0] == NET_RESULT_OK;
            if (loggedIn && !versionKnown) {
                plan->version = netFrameVersion(f.bytes);
                versionKnown = true;
            }
        }
        const bool report = type == CP_TAG_REPORT || (type == TAG_REPORT && !listening);
        const bool fromReader = !listening || f.src.ip == readerIp;
        if ((report || type == CP_HEART_BEAT_REQ) && !(loggedIn && fromReader)) continue;
        if (report && !reportTaken(f, listening || plan->version >= NET_VERSION_4 ? NET_LAYOUT_V4
                                                                                  : NET_LAYOUT_V2))
            continue;
        SimReplayUse use;
        if (sentFrame(plan->role, type))
            use = SimReplayUse::Send;
        else if (plan->role == SimReplayRole::Dialing && type == HEART_BEAT_ACK)
            use = SimReplayUse::Answer;
        else
            continue;
        if (plan->frames.empty()) firstUs = f.timeUs;
        // Records out of time order keep their place.
        int64_t at = f.timeUs - firstUs;
        if (!plan->frames.empty()) at = std::max(at, plan->frames.back().atUs);
        plan->frames.push_back({std::max<int64_t>(at, 0), use, {f.bytes, f.bytes + f.len}});
        if (report) ++plan->tagReports;
    }
    if (plan->frames.empty()) {
        *error = "no tag reports or heartbeats of a reader in it";
        return false;
    }
    if (plan->role == SimReplayRole::Dialing && !versionKnown)
        plan->version = netFrameVersion(plan->frames.front().frame.data());
    return true;
}

// With the last frame at 4200000 a round lasts 5200000. The added second also keeps a round above
// zero for an empty or single-frame list, so each wrap in due() lowers playedUs_. A speed of zero
// or less falls back to 1.
SimReplayClock::SimReplayClock(const std::vector<SimReplayFrame>& frames, double speed, bool loop)
    : frames_(frames),
      speed_(speed > 0 ? speed : 1),
      loop_(loop),
      roundUs_((frames.empty() ? 0 : frames.back().atUs) + 1000000) {}

// Only the real-time mark moves; playedUs_ and next_ stay, so playback continues where it paused.
void SimReplayClock::resume(int64_t nowMs) { clockMs_ = nowMs; }

void SimReplayClock::due(int64_t nowMs, std::vector<const SimReplayFrame*>& out) {
    if (clockMs_ < 0) clockMs_ = nowMs;
    // A clock that steps back counts as no time. At speed 2, a gap of 3000 ms is cut to 1000 and
    // advances the capture by 2000000.
    const int64_t elapsedMs = std::min<int64_t>(std::max<int64_t>(nowMs - clockMs_, 0), 1000);
    clockMs_ = nowMs;
    playedUs_ += int64_t(double(elapsedMs) * 1000.0 * speed_);
    while (!frames_.empty()) {
        if (next_ >= frames_.size()) {
            if (!loop_ || playedUs_ < roundUs_) return;
            // Subtracting keeps the overshoot: 5250000 in a round of 5200000 starts the next one
            // at 50000. At high speed one call can pass through several rounds.
            playedUs_ -= roundUs_;
            next_ = 0;
        }
        if (frames_[next_].atUs > playedUs_) return;
        out.push_back(&frames_[next_++]);
    }
}
