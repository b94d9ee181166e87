#include "netDial.h"

#include "dbgTrace.h"
#include "netFrame.h"
#include "netMessages.h"
#include "netRecv.h"
#include "netRole.h"
#include "netSend.h"
#include "netSocket.h"

namespace {

constexpr int32_t kLinkTimeout = 60;
constexpr int32_t kFirstLoginDelay = 3;
constexpr int32_t kLoginRetry = 5;
constexpr int32_t kHeartBeatPeriod = 15;
constexpr int32_t kStepIdle = 0;
constexpr int32_t kStepLoginSent = 1;
constexpr int32_t kStepLoggedIn = 2;
// The login request's password field, as frame offsets, kept out of the dump.
constexpr size_t kPasswordFrom = NET_HEADER_LEN + NET_LOGIN_PASSWORD_OFFSET;

bool newerReader() { return netLinkState.readerVersion.load() >= NET_VERSION_4; }

// ---- dispatch table ----------------------------------------------------
using Handler = NetVerdict (*)(NetAddr from, uint8_t version, const uint8_t* p, size_t len);
struct Entry {
    Handler handle;
    bool fromReaderOnly;                         // only from the reader's IPv4 address, any port
    NetAnswerKind answer = NetAnswerKind::None;  // told when from the reader
    bool accepted = false;
};

NetVerdict loginAck(NetAddr from, uint8_t version, const uint8_t* p, size_t len) {
    return netLoginAckHandle(from, version, p, len);
}
NetVerdict tagReport(NetAddr, uint8_t, const uint8_t* p, size_t len) {
    return netTagReportHandOver(p, len, newerReader() ? NET_LAYOUT_V4 : NET_LAYOUT_V2);
}
NetVerdict heartBeatAck(NetAddr from, uint8_t, const uint8_t* p, size_t len) {
    return netHeartBeatAckHandle(from, p, len);
}
NetVerdict linkReq(NetAddr from, uint8_t, const uint8_t* p, size_t len) {
    return netLinkReqHandle(from, p, len);
}
NetVerdict traced(const char* text) {
    dbgTrace("%s", text);
    return NetVerdict::Accepted;
}
NetVerdict labelAlarmAck(NetAddr, uint8_t, const uint8_t*, size_t) {
    return traced("rcv label alarm ack.\r\n");
}
NetVerdict labelAlarmRej(NetAddr, uint8_t, const uint8_t*, size_t) {
    return traced("rcv label alarm rej.\r\n");
}
NetVerdict smsAck(NetAddr, uint8_t, const uint8_t*, size_t) { return traced("rcv sms ack.\r\n"); }
NetVerdict smsRej(NetAddr, uint8_t, const uint8_t*, size_t) { return traced("rcv sms rej.\r\n"); }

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

NetAnswer dispatch(NetAddr from, const uint8_t* frame, size_t n, NetVerdict* verdict) {
    uint8_t type = netFrameType(frame);
    *verdict = NetVerdict::BadType;
    if (type < LOGIN_ACK || type > LINK_REQ) return {};
    const Entry& e = kDispatch[type - LOGIN_ACK];
    if (!e.handle) return {};
    if (e.fromReaderOnly && !netFromPeer(from)) {
        *verdict = NetVerdict::NotFromReader;
        return {};
    }
    *verdict = e.handle(from, netFrameVersion(frame), netFramePayload(frame), n - NET_HEADER_LEN);
    // Anyone's answer leaves its trace; only the reader's is told.
    if (e.answer == NetAnswerKind::None) return {};
    if (!netFromPeer(from)) {
        *verdict = NetVerdict::NotFromReader;
        return {};
    }
    return {e.answer, e.accepted, from};
}

NetCommandCodes commandCodes() {
    return {newerReader() ? NET_VERSION_4 : NET_VERSION_2, LABEL_ALARM, SMS};
}

// The link's loss is decided before it takes effect; the lock keeps a login
// answer handled meanwhile out until it has.
void tick() {
    int32_t timer = netLinkState.loginTimer.load();
    if (timer > 0) {
        netLinkState.loginTimer = --timer;
        if (timer == 0) {
            if (netLinkState.loginStep.load() < kStepLoggedIn) {
                netLinkState.loginTimer = kLoginRetry;
                netCmdLogin();
            } else if (!newerReader()) {
                netLinkState.loginTimer = kHeartBeatPeriod;
                netCmdHeartBeat();
            }
        }
    }
    const bool linkLost =
        netLinkState.netLoggedIn.load() == 1 && netCountDown(netLinkState.linkTimeout);
    netTickHookCall();
    if (linkLost) {
        netLinkState.netLoggedIn = 0;
        netLinkState.loginStep = kStepIdle;
        netLinkState.loginTimer = kLoginRetry;
    }
}

}  // namespace

const NetRole netRoleDial = {&NET_DIAL_CODES, dispatch, commandCodes, tick};

void netLoginSettingsSet(const char* loginName, const char* loginPassword) {
    NetLinkLock g(netLinkState.lock);
    netCopyField(reinterpret_cast<uint8_t*>(netLinkState.loginName), NET_LOGIN_FIELD_LEN + 1,
                 loginName);
    netCopyField(reinterpret_cast<uint8_t*>(netLinkState.loginPassword), NET_LOGIN_FIELD_LEN + 1,
                 loginPassword);
}

int netClientOpen(const char* readerIp) {
    netLinkRelease();  // an earlier link that was not closed
    NetLinkLock g(netLinkState.lock);
    netLinkState.role = &netRoleDial;
    const NetSocket s = netSocketOpen();
    if (s == NET_NO_SOCKET) {
        dbgTrace("netClientOpen create socket fail\r\n");
        return NET_OPEN_FAILED;
    }
    netLinkState.linkSocket = s;
    netLinkState.localPort = 0;  // the first send gives the socket its port
    netLinkState.peerAddr = netAddrPack(NetAddr{netAddrFromDotted(readerIp), NET_READER_PORT});
    netRecvStart();
    netLinkState.loginTimer = kFirstLoginDelay;
    netCmdLogin();
    NetAddr local;
    if (netSocketLocalAddr(s, &local)) netLinkState.localPort = local.port;
    netLinkState.loginStep = kStepLoginSent;
    return NET_OPEN_OK;
}

void netCmdLogin() {
    uint8_t payload[NET_LOGIN_REQ_LEN];
    netLoginReqEncode(payload, netLinkState.loginName, netLinkState.loginPassword);
    uint8_t frame[NET_HEADER_LEN + NET_LOGIN_REQ_LEN];
    size_t n = netSendFrame(frame, NET_VERSION_4, LOGIN_REQ, payload, sizeof payload,
                            netAddrUnpack(netLinkState.peerAddr.load()));
    netSendDump(frame, n, kPasswordFrom, NET_LOGIN_FIELD_LEN);
}

void netCmdHeartBeat() {
    if (netLoggedIn() == 0) return;
    netSend(NET_VERSION_2, HEART_BEAT_REQ, nullptr, 0, netAddrUnpack(netLinkState.peerAddr.load()));
}

void netCmdLinkAck(NetAddr to) {
    if (netLoggedIn() == 0) return;
    netSend(NET_VERSION_4, LINK_ACK, nullptr, 0, to);
}

NetVerdict netLoginAckHandle(NetAddr, uint8_t version, const uint8_t* p, size_t len) {
    // as if there were no answer
    if (len < 1 || p[0] != NET_RESULT_OK) return NetVerdict::LoginRefused;
    netLinkState.readerVersion = version;
    netLinkState.netLoggedIn = 1;
    netLinkState.loginStep = kStepLoggedIn;
    netLinkState.linkTimeout = kLinkTimeout;
    dbgTrace("login ok.\r\n");
    return NetVerdict::LoginAccepted;
}

NetVerdict netHeartBeatAckHandle(NetAddr, const uint8_t* p, size_t len) {
    netLinkState.linkTimeout = kLinkTimeout;
    netSubstationStore(p, len, NET_LAYOUT_V2);
    dbgTrace("rcv heart beat ack.\r\n");
    return NetVerdict::Accepted;
}

NetVerdict netLinkReqHandle(NetAddr from, const uint8_t* p, size_t len) {
    netLinkState.linkTimeout = kLinkTimeout;
    netSubstationStore(p, len, NET_LAYOUT_V4);
    netCmdLinkAck(from);
    dbgTrace("rcv link req.\r\n");
    return NetVerdict::Accepted;
}
