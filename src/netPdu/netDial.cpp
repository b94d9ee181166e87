/*
 * Runs the dialing side of a link: it logs in to a reader, keeps the login alive and notices when
 * the reader falls silent. netClientOpen starts the receive thread and sends the first login
 * request. From then on dispatch handles arriving frames on that thread, while tick repeats
 * unanswered logins, sends heartbeats to older readers and counts the timeout down. The two sides
 * meet in the link's loginStep, loginTimer, linkTimeout and netLoggedIn fields, which the link
 * lock keeps consistent.
 */
#include "netDial.h"

#include "dbgTrace.h"
#include "netFrame.h"
#include "netMessages.h"
#include "netRecv.h"
#include "netRole.h"
#include "netSend.h"
#include "netSocket.h"

namespace {

// This and the three periods below are counted in calls of tick.
constexpr int32_t kLinkTimeout = 60;
constexpr int32_t kFirstLoginDelay = 3;
constexpr int32_t kLoginRetry = 5;
constexpr int32_t kHeartBeatPeriod = 15;
constexpr int32_t kStepIdle = 0;
constexpr int32_t kStepLoginSent = 1;
constexpr int32_t kStepLoggedIn = 2;
// The login request's password field, as frame offsets, kept out of the dump.
constexpr size_t kPasswordFrom = NET_HEADER_LEN + NET_LOGIN_PASSWORD_OFFSET;

// Only while logged in.
void netCmdHeartBeat(NetLink& link);
void netCmdLinkAck(NetLink& link, NetAddr to);
// Handlers of the receive thread; each returns the frame's fate.
NetVerdict netLoginAckHandle(NetLink& link, NetAddr from, uint8_t version, const uint8_t* p,
                             size_t len);
NetVerdict netHeartBeatAckHandle(NetLink& link, NetAddr from, const uint8_t* p, size_t len);
NetVerdict netLinkReqHandle(NetLink& link, NetAddr from, const uint8_t* p, size_t len);

// Decides the tag-report layout, the version commands are sent with, and whether tick sends
// heartbeats.
bool newerReader(const NetLink& link) { return link.readerVersion.load() >= NET_VERSION_4; }

// ---- dispatch table ----------------------------------------------------
using Handler = NetVerdict (*)(NetLink& link, NetAddr from, uint8_t version, const uint8_t* p,
                               size_t len);
struct Entry {
    Handler handle;
    // Tested before the handler runs, so a frame from another address cannot change the login
    // state or renew the timeout.
    bool fromReaderOnly;                         // only from the reader's IPv4 address, any port
    NetAnswerKind answer = NetAnswerKind::None;  // told when from the reader
    bool accepted = false;
};

NetVerdict loginAck(NetLink& link, NetAddr from, uint8_t version, const uint8_t* p, size_t len) {
    return netLoginAckHandle(link, from, version, p, len);
}
NetVerdict tagReport(NetLink& link, NetAddr, uint8_t, const uint8_t* p, size_t len) {
    return netTagReportHandOver(link, p, len, newerReader(link) ? NET_LAYOUT_V4 : NET_LAYOUT_V2);
}
NetVerdict heartBeatAck(NetLink& link, NetAddr from, uint8_t, const uint8_t* p, size_t len) {
    return netHeartBeatAckHandle(link, from, p, len);
}
NetVerdict linkReq(NetLink& link, NetAddr from, uint8_t, const uint8_t* p, size_t len) {
    return netLinkReqHandle(link, from, p, len);
}
NetVerdict traced(NetLink& link, const char* text) {
    dbgTrace(&link, "%s", text);
    return NetVerdict::Accepted;
}
NetVerdict labelAlarmAck(NetLink& link, NetAddr, uint8_t, const uint8_t*, size_t) {
    return traced(link, "rcv label alarm ack.\r\n");
}
NetVerdict labelAlarmRej(NetLink& link, NetAddr, uint8_t, const uint8_t*, size_t) {
    return traced(link, "rcv label alarm rej.\r\n");
}
NetVerdict smsAck(NetLink& link, NetAddr, uint8_t, const uint8_t*, size_t) {
    return traced(link, "rcv sms ack.\r\n");
}
NetVerdict smsRej(NetLink& link, NetAddr, uint8_t, const uint8_t*, size_t) {
    return traced(link, "rcv sms rej.\r\n");
}

// Indexed by type - LOGIN_ACK: 0x02 is entry 0 and 0x0F is entry 13, so a code without a handler
// still needs its row. Such a row ends as BadType.
const Entry kDispatch[LINK_REQ - LOGIN_ACK + 1] = {
    {loginAck, true},                                    // 0x02 LOGIN_ACK
    {tagReport, true},                                   // 0x03 TAG_REPORT
    {nullptr, false},                                    // 0x04
    {heartBeatAck, true},                                // 0x05 HEART_BEAT_ACK
    {nullptr, false},                                    // 0x06
    {labelAlarmAck, false, NetAnswerKind::Call, true},   // 0x07 LABEL_ALARM_ACK
    {labelAlarmRej, false, NetAnswerKind::Call, false},  // 0x08 LABEL_ALARM_REJ
    {nullptr, false},                                    // 0x09
    {smsAck, false, NetAnswerKind::Sms, true},           // 0x0A SMS_ACK
    {smsRej, false, NetAnswerKind::Sms, false},          // 0x0B SMS_REJ
    {nullptr, false},                                    // 0x0C
    {nullptr, false},                                    // 0x0D
    {nullptr, false},                                    // 0x0E
    {linkReq, true},                                     // 0x0F LINK_REQ
};

// The return value is what the answer observers are to be told, with kind None for nothing; the
// frame's fate goes out separately through verdict.
NetAnswer dispatch(NetLink& link, NetAddr from, const uint8_t* frame, size_t n,
                   NetVerdict* verdict) {
    uint8_t type = netFrameType(frame);
    *verdict = NetVerdict::BadType;
    if (type < LOGIN_ACK || type > LINK_REQ) return {};
    const Entry& e = kDispatch[type - LOGIN_ACK];
    if (!e.handle) return {};
    if (e.fromReaderOnly && !netFromPeer(link, from)) {
        *verdict = NetVerdict::NotFromReader;
        return {};
    }
    *verdict =
        e.handle(link, from, netFrameVersion(frame), netFramePayload(frame), n - NET_HEADER_LEN);
    // Anyone's answer leaves its trace; only the reader's is told.
    if (e.answer == NetAnswerKind::None) return {};
    // Replaces the Accepted that the handler has just returned.
    if (!netFromPeer(link, from)) {
        *verdict = NetVerdict::NotFromReader;
        return {};
    }
    return {e.answer, e.accepted, from};
}

NetCommandCodes commandCodes(const NetLink& link) {
    return {newerReader(link) ? NET_VERSION_4 : NET_VERSION_2, LABEL_ALARM, SMS};
}

// The link's loss is decided before it takes effect; the lock keeps a login
// answer handled meanwhile out until it has.
void tick(NetLink& link) {
    // A timer of 0 is off. After netClientOpen sets 3, the third tick repeats the login if it is
    // still unanswered, and further repeats follow every 5 ticks.
    int32_t timer = link.loginTimer.load();
    if (timer > 0) {
        link.loginTimer = --timer;
        if (timer == 0) {
            if (link.loginStep.load() < kStepLoggedIn) {
                link.loginTimer = kLoginRetry;
                netCmdLogin(link);
            } else if (!newerReader(link)) {
                // Only older readers get the timer set again. For a newer one it stays at 0 until
                // the link is lost.
                link.loginTimer = kHeartBeatPeriod;
                netCmdHeartBeat(link);
            }
        }
    }
    // The login test comes first, so the timeout does not run while logged out.
    const bool linkLost = link.netLoggedIn.load() == 1 && netCountDown(link.linkTimeout);
    // On the tick that loses the link the hook still finds netLoggedIn at 1.
    netTickHookCall(link);
    if (linkLost) {
        link.netLoggedIn = 0;
        link.loginStep = kStepIdle;
        // With the step back at idle, the next login request leaves five ticks from now.
        link.loginTimer = kLoginRetry;
    }
}

}  // namespace

// Its address also identifies the role: the diagnostics compare against it to find login requests
// whose password must be starred.
const NetRole netRoleDial = {&NET_DIAL_CODES, dispatch, commandCodes, tick};

// Takes effect with the next login request, which encodes these fields afresh; a login already
// standing is not touched.
void netLoginSettingsSet(NetLink& link, const char* loginName, const char* loginPassword) {
    NetLinkLock g(link.lock);
    netCopyField(reinterpret_cast<uint8_t*>(link.loginName), NET_LOGIN_FIELD_LEN + 1, loginName);
    netCopyField(reinterpret_cast<uint8_t*>(link.loginPassword), NET_LOGIN_FIELD_LEN + 1,
                 loginPassword);
}

int netClientOpen(NetLink& link, const char* readerIp) {
    netLinkRelease(link);  // an earlier link that was not closed
    NetLinkLock g(link.lock);
    link.role = &netRoleDial;
    const NetSocket s = netSocketOpen();
    if (s == NET_NO_SOCKET) {
        dbgTrace(&link, "netClientOpen create socket fail\r\n");
        return NET_OPEN_FAILED;
    }
    link.linkSocket = s;
    link.localPort = 0;  // the first send gives the socket its port
    link.peerAddr = netAddrPack(NetAddr{netAddrFromDotted(readerIp), NET_READER_PORT});
    // Role, socket and peer address must be set by now, because the receive thread's dispatch
    // compares senders with peerAddr.
    netRecvStart(link);
    link.loginTimer = kFirstLoginDelay;
    netCmdLogin(link);
    NetAddr local;
    // If this fails the port stays 0, and netDiagTellOut asks again at a later send.
    if (netSocketLocalAddr(s, &local)) link.localPort = local.port;
    // The lock has been held since before the receive thread started, so even a quick login answer
    // is handled after this line. Otherwise the store could overwrite kStepLoggedIn and the login
    // would be repeated.
    link.loginStep = kStepLoginSent;
    return NET_OPEN_OK;
}

// Leaves loginStep and loginTimer to its callers. The request goes out as NET_VERSION_4 because
// the reader's own version is known only from its answer.
void netCmdLogin(NetLink& link) {
    uint8_t payload[NET_LOGIN_REQ_LEN];
    netLoginReqEncode(payload, link.loginName, link.loginPassword);
    uint8_t frame[NET_HEADER_LEN + NET_LOGIN_REQ_LEN];
    // Hands the finished frame back, so that the dump can be told which bytes to hide.
    size_t n = netSendFrame(link, frame, NET_VERSION_4, LOGIN_REQ, payload, sizeof payload,
                            netAddrUnpack(link.peerAddr.load()));
    netSendDump(&link, frame, n, kPasswordFrom, NET_LOGIN_FIELD_LEN);
}

namespace {

void netCmdHeartBeat(NetLink& link) {
    if (netLoggedIn(link) == 0) return;
    // Version 2 is fixed here because tick calls this only for readers below NET_VERSION_4.
    netSend(link, NET_VERSION_2, HEART_BEAT_REQ, nullptr, 0, netAddrUnpack(link.peerAddr.load()));
}

void netCmdLinkAck(NetLink& link, NetAddr to) {
    if (netLoggedIn(link) == 0) return;
    // Goes to the request's sender and not to peerAddr, since the reader may ask from another
    // port.
    netSend(link, NET_VERSION_4, LINK_ACK, nullptr, 0, to);
}

NetVerdict netLoginAckHandle(NetLink& link, NetAddr, uint8_t version, const uint8_t* p,
                             size_t len) {
    // as if there were no answer
    if (len < 1 || p[0] != NET_RESULT_OK) return NetVerdict::LoginRefused;
    // Taken from the answer's frame header. loginTimer keeps running, so an older reader's first
    // heartbeat comes when the current login countdown ends, and later ones every 15 ticks.
    link.readerVersion = version;
    link.netLoggedIn = 1;
    link.loginStep = kStepLoggedIn;
    link.linkTimeout = kLinkTimeout;
    dbgTrace(&link, "login ok.\r\n");
    return NetVerdict::LoginAccepted;
}

NetVerdict netHeartBeatAckHandle(NetLink& link, NetAddr, const uint8_t* p, size_t len) {
    // With 60 ticks of timeout and a heartbeat every 15, one lost answer does not end the link.
    link.linkTimeout = kLinkTimeout;
    netSubstationStore(link, p, len, NET_LAYOUT_V2);
    dbgTrace(&link, "rcv heart beat ack.\r\n");
    return NetVerdict::Accepted;
}

NetVerdict netLinkReqHandle(NetLink& link, NetAddr from, const uint8_t* p, size_t len) {
    link.linkTimeout = kLinkTimeout;
    netSubstationStore(link, p, len, NET_LAYOUT_V4);
    // Before the login this sends nothing, though the timeout and the substation states above are
    // stored all the same.
    netCmdLinkAck(link, from);
    dbgTrace(&link, "rcv link req.\r\n");
    return NetVerdict::Accepted;
}

}  // namespace
