#include "simReader.h"

#include <cstdio>
#include <cstring>

#include "netFrame.h"
#include "netMessages.h"

namespace {

constexpr int64_t kLoginEveryMs = 3000;
constexpr int64_t kHeartbeatEveryMs = 5000;
// Four heartbeat periods long, so a single lost answer does not end the login.
constexpr int64_t kPlatformSilentMs = 20000;  // connect: log in again
constexpr int64_t kLinkReqEveryMs = 5000;
constexpr int64_t kDialledSilentMs = 60000;  // wait: forget the platform

SimOut frameTo(NetAddr to, uint8_t version, uint8_t type, const uint8_t* payload, size_t len) {
    SimOut o{to, std::vector<uint8_t>(len + NET_HEADER_LEN)};
    netFrameBuild(o.frame.data(), version, type, payload, len);
    return o;
}

// Calls and short messages are the same in both personalities but for codes.
struct CommandCodes {
    uint8_t call, callAck, callRej, sms, smsAck, smsRej;
};

// True means the type was a call or short message and the caller is done with it. That includes
// one whose payload does not decode, which is dropped without a log line or an answer. A good one
// is logged and acknowledged, or rejected when refuse is set.
bool handleCommand(const CommandCodes& codes, bool refuse, uint8_t type, const uint8_t* p,
                   size_t len, const SimLog& log, uint8_t version, NetAddr to,
                   std::vector<SimOut>& out) {
    // Escaping can turn one byte of message text into four characters; snprintf cuts a line that
    // would pass 399.
    char line[400];
    if (type == codes.call) {
        NetCall c{};
        if (!netCallDecode(p, len, &c)) return true;
        std::snprintf(line, sizeof line, "call substation=%d tag=%u mode=%d length=%d",
                      c.substation, c.tagId, c.lightMode, c.alertLength);
        log(line);
        out.push_back(frameTo(to, version, refuse ? codes.callRej : codes.callAck, nullptr, 0));
        return true;
    }
    if (type == codes.sms) {
        NetSms s{};
        if (!netSmsDecode(p, len, &s)) return true;
        std::snprintf(line, sizeof line,
                      "sms substation=%d tag=%u no=%u time=%04d-%02d-%02d %02d:%02d:%02d "
                      "text=\"%s\"",
                      s.substation, s.tagId, s.msgNo, s.time.year, s.time.month, s.time.day,
                      s.time.hour, s.time.minute, s.time.second,
                      simPrintable(s.text, s.textLen).c_str());
        log(line);
        out.push_back(frameTo(to, version, refuse ? codes.smsRej : codes.smsAck, nullptr, 0));
        return true;
    }
    return false;
}

// Sends as many reports as the pacer grants for this moment. If the population has no next tag the
// rest are dropped; due has already taken them off the budget, so they do not pile up.
void emitReports(SimPacer& pacer, SimTagPopulation& tags, int rate, int64_t nowMs, size_t layout,
                 uint8_t version, uint8_t type, NetAddr to, uint64_t& sent,
                 std::vector<SimOut>& out) {
    for (int n = pacer.due(nowMs, rate); n > 0; --n) {
        SimTagReport r{};
        if (!tags.next(&r)) return;
        uint8_t p[NET_LAYOUT_V4 + 14];
        size_t len = netTagReportEncode(p, layout, r.tagId, r.substation, r.state, r.extra, r.rssi);
        out.push_back(frameTo(to, version, type, p, len));
        ++sent;
    }
}

// The reader's substation list in a layout; returns the payload length.
size_t substationPayload(int substations, size_t layout, uint8_t* out) {
    uint8_t states[NET_SUBSTATIONS];
    simSubstationStates(substations, states);
    return netSubstationListEncode(out, layout, states, NET_SUBSTATIONS);
}

}  // namespace

// Turns elapsed time into whole reports and carries the fraction over: at 30 per second, 50 ms
// give 1.5, so one is due now and 0.5 stays for the next call.
int SimPacer::due(int64_t nowMs, int ratePerSecond) {
    // A negative clock means not started; the first call then counts no elapsed time.
    if (clockMs < 0) clockMs = nowMs;
    budget += double(nowMs - clockMs) * ratePerSecond / 1000.0;
    clockMs = nowMs;
    // At 100 per second and 200 ms of catch-up, a stall of any length yields at most 21 reports.
    // The added 1 keeps slow rates going: at 1 per second the cap would otherwise be 0.2 and no
    // report would ever be due.
    const double most = double(ratePerSecond) * catchUpMs / 1000.0 + 1;  // no bursts
    if (budget > most) budget = most;
    int n = int(budget);
    budget -= n;
    return n;
}

void simSubstationStates(int substations, uint8_t* states34) {
    // With 10 substations, entries 0 to 8 get 0, entry 9 gets 1 from the line below and the rest
    // get 2. With three or fewer, those in use all stay 0.
    for (int i = 0; i < NET_SUBSTATIONS; ++i) states34[i] = i < substations ? 0 : 2;
    if (substations > 3) states34[substations - 1] = 1;  // one antenna unplugged
}

// The quote and the backslash are escaped along with unprintable bytes, so the text cannot end the
// quoted part of a log line early: the bytes 41 22 come out as A\x22.
std::string simPrintable(const uint8_t* text, size_t len) {
    std::string s;
    char b[8];
    for (size_t i = 0; i < len; ++i) {
        uint8_t c = text[i];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            s += char(c);
        } else {
            std::snprintf(b, sizeof b, "\\x%02X", c);
            s += b;
        }
    }
    return s;
}

std::string simAddrText(NetAddr a) {
    char b[32];
    std::snprintf(b, sizeof b, "%u.%u.%u.%u:%u", a.ip >> 24, (a.ip >> 16) & 255, (a.ip >> 8) & 255,
                  a.ip & 255, a.port);
    return b;
}

// ---- connect ---------------------------------------------------------------

SimConnect::SimConnect(const SimConfig& cfg, NetAddr platform, SimLog log)
    : cfg_(cfg),
      platform_(platform),
      log_(std::move(log)),
      tags_(cfg.tags, cfg.substations, cfg.firstTagId, cfg.randomStart) {
    pacer_.catchUpMs = cfg.catchUpMs;
}

void SimConnect::send(uint8_t type, const uint8_t* payload, size_t len, std::vector<SimOut>& out) {
    out.push_back(frameTo(platform_, NET_VERSION_4, type, payload, len));
}

void SimConnect::onDatagram(const uint8_t* d, size_t n, NetAddr from, int64_t nowMs,
                            std::vector<SimOut>& out) {
    // Only the address is compared, not the port. Commands are answered to the sender's port,
    // while login frames and heartbeats go to the configured one.
    if (from.ip != platform_.ip) return;
    if (netFrameCheck(d, n, NET_LISTEN_CODES) != NetFrameCheck::Ok) return;
    const uint8_t type = netFrameType(d);
    const uint8_t* p = netFramePayload(d);
    const size_t len = netFramePayloadLen(d);
    static const CommandCodes codes{CP_LABEL_ALARM, CP_LABEL_ALARM_ACK, CP_LABEL_ALARM_REJ,
                                    CP_SMS,         CP_SMS_ACK,         CP_SMS_REJ};
    // Comes before the login codes and does not look at loggedIn_, so a reader in unasked mode
    // answers commands too.
    if (handleCommand(codes, cfg_.refuseCommands, type, p, len, log_, NET_VERSION_4, from, out))
        return;

    if (type == CP_LOGIN_ACK) {
        // The challenge follows the result byte, so a payload too short to hold it is refused even
        // when its result is OK. An empty payload is logged as -1.
        if (len < 1 || p[0] != NET_RESULT_OK || len < NET_LOGIN_ACK_LEN) {
            log_("login refused result=" + std::to_string(len ? p[0] : -1));
            return;
        }
        // The digest is taken over the password laid out in its fixed-length field, not over the
        // bare string.
        uint8_t field[NET_DEV_FIELD_LEN];
        netCopyField(field, sizeof field, cfg_.password.c_str());
        uint8_t digest[NET_DIGEST_LEN];
        netAuthDigest(p + 1, field, digest);
        send(CP_AUTH_REQ, digest, sizeof digest, out);
        log_("challenge answered");
    } else if (type == CP_AUTH_ACK) {
        if (len >= 1 && p[0] == NET_RESULT_OK) {
            // The first heartbeat is due at once, and the pacer's clock moves to now so that the
            // time spent logging in earns no reports.
            loggedIn_ = true;
            lastAnswerMs_ = nowMs;
            nextHeartbeatMs_ = nowMs;
            pacer_.clockMs = nowMs;
            log_("login ok");
        } else {
            log_("authentication refused result=" + std::to_string(len ? p[0] : -1));
        }
    } else if (type == CP_HEART_BEAT_ACK) {
        lastAnswerMs_ = nowMs;
    }
}

void SimConnect::onTick(int64_t nowMs, std::vector<SimOut>& out) {
    // Unasked mode skips login, heartbeats and the silence check, and reports from the first tick
    // on.
    if (cfg_.unasked) {
        emitReports(pacer_, tags_, cfg_.rate, nowMs, NET_LAYOUT_V4, NET_VERSION_4, CP_TAG_REPORT,
                    platform_, reportsSent_, out);
        return;
    }
    // Only login and heartbeat answers renew lastAnswerMs_; a command from the platform does not.
    // Setting nextLoginMs_ to now makes the login request go out in this same tick.
    if (loggedIn_ && nowMs - lastAnswerMs_ > kPlatformSilentMs) {
        loggedIn_ = false;
        nextLoginMs_ = nowMs;
        log_("platform silent, logging in again");
    }
    if (!loggedIn_) {
        if (nowMs >= nextLoginMs_) {
            // The added 1 sends the name's terminating zero along: a six-letter name makes 7
            // bytes.
            send(CP_LOGIN_REQ, reinterpret_cast<const uint8_t*>(cfg_.name.c_str()),
                 cfg_.name.size() + 1, out);
            nextLoginMs_ = nowMs + kLoginEveryMs;
        }
        return;
    }
    if (cfg_.ownStatus && nowMs >= nextHeartbeatMs_) {
        uint8_t p[NET_LAYOUT_V4 + 1 + NET_SUBSTATIONS];
        send(CP_HEART_BEAT_REQ, p, substationPayload(cfg_.substations, NET_LAYOUT_V4, p), out);
        nextHeartbeatMs_ = nowMs + kHeartbeatEveryMs;
    }
    emitReports(pacer_, tags_, cfg_.rate, nowMs, NET_LAYOUT_V4, NET_VERSION_4, CP_TAG_REPORT,
                platform_, reportsSent_, out);
}

// ---- wait ------------------------------------------------------------------

SimWait::SimWait(const SimConfig& cfg, SimLog log)
    : cfg_(cfg), log_(std::move(log)), tags_(cfg.tags, cfg.substations, 2001, cfg.randomStart) {
    pacer_.catchUpMs = cfg.catchUpMs;
}

void SimWait::send(NetAddr to, uint8_t type, const uint8_t* payload, size_t len,
                   std::vector<SimOut>& out) {
    out.push_back(frameTo(to, uint8_t(cfg_.version), type, payload, len));
}

// A login is answered in any state and from any address. Everything else counts only after a good
// login and from that platform's address, and then renews lastHeardMs_ whatever its type.
void SimWait::onDatagram(const uint8_t* d, size_t n, NetAddr from, int64_t nowMs,
                         std::vector<SimOut>& out) {
    // The reader's side of the dialing codes: requests 0x01..0x10.
    static const NetRoleCodes readerCodes = {LOGIN_REQ, LINK_ACK, 0};
    if (netFrameCheck(d, n, readerCodes) != NetFrameCheck::Ok) return;
    const uint8_t type = netFrameType(d);
    const uint8_t* p = netFramePayload(d);
    const size_t len = netFramePayloadLen(d);

    if (type == LOGIN_REQ) {
        char name[17], password[17];
        // The comparisons run only after a successful decode, since the two arrays hold nothing
        // defined before it.
        bool ok = netLoginReqDecode(p, len, name, password) && cfg_.loginName == name &&
                  cfg_.password == password;
        uint8_t result = ok ? NET_RESULT_OK : 1;
        send(from, LOGIN_ACK, &result, 1, out);
        if (ok) {
            // A repeated login from the same address and port is acknowledged without a second log
            // line; one from elsewhere takes over as the platform.
            if (!hasPlatform_ || from.ip != platform_.ip || from.port != platform_.port)
                log_("login ok from " + simAddrText(from));
            hasPlatform_ = true;
            platform_ = from;
            lastHeardMs_ = nowMs;
        } else {
            // A platform already logged in stays in place when another login fails.
            log_("login refused from " + simAddrText(from));
        }
        return;
    }
    if (!hasPlatform_ || from.ip != platform_.ip) return;
    lastHeardMs_ = nowMs;
    static const CommandCodes codes{LABEL_ALARM, LABEL_ALARM_ACK, LABEL_ALARM_REJ,
                                    SMS,         SMS_ACK,         SMS_REJ};
    if (handleCommand(codes, cfg_.refuseCommands, type, p, len, log_, uint8_t(cfg_.version), from,
                      out))
        return;
    // Below version 4 the substation states travel in the answer to the platform's heartbeat; from
    // version 4 on, onTick sends them by itself in LINK_REQ.
    if (type == HEART_BEAT_REQ && cfg_.version < 4 && cfg_.ownStatus) {
        uint8_t list[1 + NET_SUBSTATIONS];
        send(from, HEART_BEAT_ACK, list, substationPayload(cfg_.substations, NET_LAYOUT_V2, list),
             out);
    }
}

void SimWait::onTick(int64_t nowMs, std::vector<SimOut>& out) {
    if (!hasPlatform_) return;
    // Once the platform is forgotten nothing is sent until the next good login.
    if (nowMs - lastHeardMs_ > kDialledSilentMs) {
        hasPlatform_ = false;
        log_("platform lost");
        return;
    }
    if (cfg_.version >= 4 && cfg_.ownStatus && nowMs >= nextLinkReqMs_) {
        uint8_t p[NET_LAYOUT_V4 + 1 + NET_SUBSTATIONS];
        send(platform_, LINK_REQ, p, substationPayload(cfg_.substations, NET_LAYOUT_V4, p), out);
        nextLinkReqMs_ = nowMs + kLinkReqEveryMs;
    }
    const size_t layout = cfg_.version >= 4 ? NET_LAYOUT_V4 : NET_LAYOUT_V2;
    // A login does not move the pacer's clock here, so after a gap between two platforms it is the
    // budget cap that limits the first batch.
    emitReports(pacer_, tags_, cfg_.rate, nowMs, layout, uint8_t(cfg_.version), TAG_REPORT,
                platform_, reportsSent_, out);
}
