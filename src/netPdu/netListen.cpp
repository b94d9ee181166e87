/*
 * Runs the side of a link where the reader logs in: a request with the expected name is answered
 * with a random challenge, a matching digest makes its sender the link's peer, and heartbeats then
 * keep the login alive while tag reports are handed over. Frames enter through dispatch, which
 * picks a handler by type; tick runs down the login and the pending challenge. Both work on the
 * same link fields under the link lock. An open or attach must set role, socket, name and password
 * before frames arrive.
 */
#include "netListen.h"

#include <cstring>

#include "dbgTrace.h"
#include "netFrame.h"
#include "netMessages.h"
#include "netRandom.h"
#include "netRecv.h"
#include "netReports.h"
#include "netRole.h"
#include "netSend.h"
#include "netSocket.h"

namespace {

constexpr int kSocketBuffer = 0x80000;
// Counted in ticks: a login or heartbeat sets it, and a logged-in link that gets neither for 60
// ticks is logged out.
constexpr int32_t kLinkTimeout = 60;
// Also in ticks. An answer that comes after the tenth finds no pending digest.
constexpr uint8_t kChallengeLife = 10;

// Handlers of the receive thread; each returns the request's fate.
NetVerdict netCmdCPLoginAck(NetLink& link, NetAddr from, const uint8_t* p, size_t len);
NetVerdict netCmdCPAuthAck(NetLink& link, NetAddr from, const uint8_t* p, size_t len);
NetVerdict netCmdCPHeartBeatAck(NetLink& link, NetAddr from, const uint8_t* p, size_t len);
// A frame of type whose payload is the one result byte.
void netCmdCPAck(NetLink& link, NetAddr to, uint8_t type, uint8_t result);

// Copied through memcpy because the digest bytes need not be aligned for 64-bit access. The words
// are only compared with words loaded the same way, so byte order does not matter.
void storeDigest(NetLink& link, const uint8_t* d16) {
    uint64_t w[2];
    std::memcpy(w, d16, sizeof w);
    link.authDigest[0] = w[0];
    link.authDigest[1] = w[1];
}

void clearDigest(NetLink& link) {
    link.authDigest[0] = 0;
    link.authDigest[1] = 0;
}

// Link lock held: the digest and its life change together.
bool answerMatches(const NetLink& link, const uint8_t* p16) {
    uint64_t w[2];
    std::memcpy(w, p16, sizeof w);
    const uint64_t d0 = link.authDigest[0].load();
    const uint64_t d1 = link.authDigest[1].load();
    const bool pending = link.authDigestLife.load() > 0;
    return pending && d0 == w[0] && d1 == w[1];
}

// ---- dispatch table ----------------------------------------------------
using Handler = NetVerdict (*)(NetLink& link, NetAddr from, const uint8_t* p, size_t len);
struct Entry {
    Handler handle;
    bool fromPeerOnly;  // only from the IPv4 address of the last authenticated reader
    NetAnswerKind answer = NetAnswerKind::None;  // told when from that reader
    bool accepted = false;
};

NetVerdict tagReport(NetLink& link, NetAddr, const uint8_t* p, size_t len) {
    return netTagReportHandOver(link, p, len, NET_LAYOUT_V4);
}
// The text goes through "%s" so that a percent sign in it could never be taken as a format.
NetVerdict traced(NetLink& link, const char* text) {
    dbgTrace(&link, "%s", text);
    return NetVerdict::Accepted;
}
NetVerdict labelAlarmAck(NetLink& link, NetAddr, const uint8_t*, size_t) {
    return traced(link, "cp rcv label alarm ack.\r\n");
}
NetVerdict labelAlarmRej(NetLink& link, NetAddr, const uint8_t*, size_t) {
    return traced(link, "cp rcv label alarm rej.\r\n");
}
NetVerdict smsAck(NetLink& link, NetAddr, const uint8_t*, size_t) {
    return traced(link, "cp rcv sms ack.\r\n");
}
NetVerdict smsRej(NetLink& link, NetAddr, const uint8_t*, size_t) {
    return traced(link, "cp rcv sms rej.\r\n");
}

// Indexed by type minus CP_LOGIN_REQ, so the order of the rows is the meaning: 0x28 lands on row
// 8. A type without a handler keeps its empty row, since removing one would shift all those after
// it.
const Entry kDispatch[CP_SMS_REJ - CP_LOGIN_REQ + 1] = {
    {netCmdCPLoginAck, false},                           // 0x20 CP_LOGIN_REQ
    {nullptr, false},                                    // 0x21
    {netCmdCPAuthAck, false},                            // 0x22 CP_AUTH_REQ
    {nullptr, false},                                    // 0x23
    {tagReport, true},                                   // 0x24 CP_TAG_REPORT
    {netCmdCPHeartBeatAck, true},                        // 0x25 CP_HEART_BEAT_REQ
    {nullptr, false},                                    // 0x26
    {nullptr, false},                                    // 0x27
    {labelAlarmAck, false, NetAnswerKind::Call, true},   // 0x28 CP_LABEL_ALARM_ACK
    {labelAlarmRej, false, NetAnswerKind::Call, false},  // 0x29 CP_LABEL_ALARM_REJ
    {nullptr, false},                                    // 0x2A
    {smsAck, false, NetAnswerKind::Sms, true},           // 0x2B CP_SMS_ACK
    {smsRej, false, NetAnswerKind::Sms, false},          // 0x2C CP_SMS_REJ
};

// Finds the handler, applies the sender rule and reports the outcome twice: the verdict through
// the pointer, and the answer to tell observers as the return value. An empty answer means there
// is nothing to tell. The frame must have passed netFrameCheck, as the payload length is taken
// from n without another test.
NetAnswer dispatch(NetLink& link, NetAddr from, const uint8_t* frame, size_t n,
                   NetVerdict* verdict) {
    uint8_t type = netFrameType(frame);
    *verdict = NetVerdict::BadType;
    // Tested before the subtraction below, which would otherwise index outside the table.
    if (type < CP_LOGIN_REQ || type > CP_SMS_REJ) return {};
    const Entry& e = kDispatch[type - CP_LOGIN_REQ];
    if (!e.handle) return {};
    if (e.fromPeerOnly && !netFromPeer(link, from)) {
        *verdict = NetVerdict::NotFromReader;
        return {};
    }
    *verdict = e.handle(link, from, netFramePayload(frame), n - NET_HEADER_LEN);
    // Anyone's answer leaves its trace; only the reader's is told.
    if (e.answer == NetAnswerKind::None) return {};
    // For call and message answers the sender is judged after the handler has run, so the
    // handler's verdict is replaced here.
    if (!netFromPeer(link, from)) {
        *verdict = NetVerdict::NotFromReader;
        return {};
    }
    return {e.answer, e.accepted, from};
}

NetCommandCodes commandCodes(const NetLink&) { return {NET_VERSION_4, CP_LABEL_ALARM, CP_SMS}; }

// Both decisions are taken before either takes effect; the lock keeps a login
// request or an answer handled meanwhile out until both are done.
void tick(NetLink& link) {
    // The && keeps the timeout from running while nobody is logged in. netCountDown is true only
    // on the step from 1 to 0, so each expiry is acted on once.
    const bool linkLost = link.netLoggedIn.load() == 1 && netCountDown(link.linkTimeout);
    const bool challengeOver = netCountDown(link.authDigestLife);
    netTickHookCall(link);
    if (linkLost) link.netLoggedIn = 0;
    if (challengeOver) {
        clearDigest(link);
        // Lets a late answer be told apart from one that no challenge asked for; the next
        // challenge or accepted login resets it.
        link.authExpired = true;
    }
}

}  // namespace

const NetRole netRoleListen = {&NET_LISTEN_CODES, dispatch, commandCodes, tick};

namespace {
// Name, password and the forgotten challenge are in place before the receive
// thread can read them. Link lock held.
void prepare(NetLink& link, uint16_t localPort, const char* devName, const char* devPassword) {
    netCopyField(reinterpret_cast<uint8_t*>(link.devName), NET_DEV_FIELD_LEN, devName);
    netCopyField(link.devPassword, NET_DEV_FIELD_LEN, devPassword);
    clearDigest(link);
    link.authDigestLife = 0;
    link.authExpired = false;
    link.localPort = localPort;
}
}  // namespace

// On failure no thread is started and the link is left without a socket. The role stays installed
// even then, so netTick still finds one to run.
int netServerOpen(NetLink& link, uint16_t port, const char* devName, const char* devPassword) {
    // Done before the lock is taken: ending a receive thread means waiting for it, and that thread
    // takes the same lock for each datagram.
    netLinkRelease(link);  // an earlier link that was not closed
    NetLinkLock g(link.lock);
    link.role = &netRoleListen;
    NetSocket s = netSocketOpen();
    if (s == NET_NO_SOCKET) {
        dbgTrace(&link, "netServerOpen create socket fail\r\n");
        link.linkSocket = NET_NO_SOCKET;
        return NET_OPEN_FAILED;
    }
    int err = netSocketBind(s, NetAddr{0, port});
    if (err != 0) {
        netSocketClose(s);
        link.linkSocket = NET_NO_SOCKET;
        dbgTrace(&link, "netServerOpen bind socket fail %d\r\n", err);
        return err == NET_ERR_ADDR_IN_USE ? NET_OPEN_PORT_IN_USE : NET_OPEN_FAILED;
    }
    // A refused buffer size is only traced. The link works with whatever size the system gives,
    // with less room for bursts.
    if (!netSocketSetSendBuffer(s, kSocketBuffer))
        dbgTrace(&link, "%s %d can not set socket send buffer size", "src\\netPdu", __LINE__);
    if (!netSocketSetRecvBuffer(s, kSocketBuffer))
        dbgTrace(&link, "%s %d can not set socket receive buffer size", "src\\netPdu", __LINE__);
    link.linkSocket = s;
    link.ownsSocket = true;
    NetAddr local;
    // The port is read back from the socket because a request for port 0 lets the system choose
    // one. The requested number is used only when that reading fails.
    prepare(link, netSocketLocalAddr(s, &local) ? local.port : port, devName, devPassword);
    netRecvStart(link);
    return NET_OPEN_OK;
}

// The socket stays the listener's: ownsSocket is false, so releasing this link must not close it.
// No receive thread is started, and the substations begin at 2, the value netSubstationState also
// gives for a number out of range.
void netListenAttach(NetLink& link, intptr_t socket, uint16_t localPort, const char* devName,
                     const char* devPassword) {
    netLinkRelease(link);
    NetLinkLock g(link.lock);
    link.role = &netRoleListen;
    link.linkSocket = socket;
    link.ownsSocket = false;
    prepare(link, localPort, devName, devPassword);
    for (auto& b : link.substationState) b = 2;
}

namespace {

void netCmdCPAck(NetLink& link, NetAddr to, uint8_t type, uint8_t result) {
    netSend(link, NET_VERSION_4, type, &result, 1, to);
}

// A new request replaces the pending digest and restarts its life, so an answer to an earlier
// challenge no longer matches. A login already in force is left alone until the new answer is
// accepted, so a mere request cannot log a reader out.
NetVerdict netCmdCPLoginAck(NetLink& link, NetAddr from, const uint8_t* p, size_t len) {
    if (!netLoginNameMatches(p, len, link.devName)) {
        netCmdCPAck(link, from, CP_LOGIN_ACK, NET_RESULT_UNKNOWN_DEVICE);
        dbgTrace(&link, "%s error unknown device name\r\n", "netCmdCPLoginAck");
        return NetVerdict::NameRefused;
    }
    uint8_t challenge[NET_CHALLENGE_LEN];
    if (!netRandomBytes(challenge, sizeof challenge)) {
        dbgTrace(&link, "%s error no random source\r\n", "netCmdCPLoginAck");
        return NetVerdict::NoRandom;  // never a guessable challenge
    }
    // The expected answer is worked out now and only the digest is kept; the challenge itself is
    // not stored in the link.
    uint8_t digest[NET_DIGEST_LEN];
    netAuthDigest(challenge, link.devPassword, digest);
    storeDigest(link, digest);
    link.authDigestLife = kChallengeLife;
    link.authExpired = false;

    uint8_t payload[NET_LOGIN_ACK_LEN];
    netLoginAckEncode(payload, challenge);
    uint8_t frame[NET_HEADER_LEN + NET_LOGIN_ACK_LEN];
    size_t n =
        netSendFrame(link, frame, NET_VERSION_4, CP_LOGIN_ACK, payload, sizeof payload, from);
    dbgTrace(&link, "rcv login req.\r\n");
    netSendDump(&link, frame, n);
    return NetVerdict::Accepted;
}

NetVerdict netCmdCPAuthAck(NetLink& link, NetAddr from, const uint8_t* p, size_t len) {
    // Must come before answerMatches, which reads a full digest from p whatever len says.
    if (len != NET_DIGEST_LEN) {
        netCmdCPAck(link, from, CP_AUTH_ACK, NET_RESULT_AUTH_FAILED);
        dbgTrace(&link, "%s error len %d\r\n", "netCmdCPAuthAck", int(len));
        return NetVerdict::AnswerBadLength;
    }
    if (!answerMatches(link, p)) {
        netCmdCPAck(link, from, CP_AUTH_ACK, NET_RESULT_AUTH_FAILED);
        // The sender gets the same refusal in all three cases; only the verdict differs. A life
        // above 0 means a challenge was pending and the digest was wrong, otherwise authExpired
        // separates an answer that came too late from one without a challenge.
        if (link.authDigestLife.load() > 0) return NetVerdict::AnswerWrongDigest;
        return link.authExpired.load() ? NetVerdict::AnswerExpired : NetVerdict::AnswerNoChallenge;
    }
    uint8_t frame[NET_HEADER_LEN + sizeof NET_AUTH_ACCEPT];
    size_t n = netSendFrame(link, frame, NET_VERSION_4, CP_AUTH_ACK, NET_AUTH_ACCEPT,
                            sizeof NET_AUTH_ACCEPT, from);
    // A challenge answers one login: the same answer resent, from anywhere,
    // must not take the link.
    clearDigest(link);
    link.authDigestLife = 0;
    link.authExpired = false;
    link.peerAddr = netAddrPack(from);
    // Has to be read before netLoggedIn is set below, or a first login would look like a repeated
    // one.
    if (link.netLoggedIn.load() == 1) netReportTableReset(link);
    link.netLoggedIn = 1;
    link.linkTimeout = kLinkTimeout;
    dbgTrace(&link, "auth ok\r\n");
    netSendDump(&link, frame, n);
    return NetVerdict::LoginAccepted;
}

// The dispatch table lets this run only for the peer's IPv4 address. The answer is a bare header
// without payload.
NetVerdict netCmdCPHeartBeatAck(NetLink& link, NetAddr from, const uint8_t* p, size_t len) {
    // tick ends a login without clearing peerAddr, so the old address still passes the sender
    // rule. Without this test a timed-out reader could go on with heartbeats and never log in
    // again.
    if (link.netLoggedIn.load() == 0) return NetVerdict::NotLoggedIn;
    uint8_t frame[NET_HEADER_LEN];
    size_t n = netSendFrame(link, frame, NET_VERSION_4, CP_HEART_BEAT_ACK, nullptr, 0, from);
    link.linkTimeout = kLinkTimeout;
    netSubstationStore(link, p, len, NET_LAYOUT_V4);
    dbgTrace(&link, "rcv heart beat req.\r\n");
    netSendDump(&link, frame, n);
    return NetVerdict::Accepted;
}

}  // namespace
