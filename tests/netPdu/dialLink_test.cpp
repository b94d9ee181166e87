// The dialing role end to end. Every send of the tool goes through the send
// hook: frames to the reader's port 4099 on 127.0.0.1 are carried to the
// reader peer's own ephemeral port (4099 may be held by other programs),
// frames to other loopback ports go where they are addressed, and nothing to
// any other address is ever sent.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "answerRecorder.h"
#include "bytes.h"
#include "netClock.h"
#include "netDial.h"
#include "netMessages.h"
#include "netSend.h"
#include "readerPeer.h"
#include "registry/viewRecorder.h"
#include "registryReports.h"
#include "tagRegistry.h"
#include "traceCapture.h"

namespace {

// A copy of a frame as the tool asked for it to be sent, with the address it asked for, before
// captureSend redirects anything.
struct Sent {
    Bytes frame;
    NetAddr to;
};

// Guards sentFrames: the hook runs on the test's thread for ticks and commands, and on the receive
// thread for answers such as LINK_ACK.
std::mutex sentLock;
std::vector<Sent> sentFrames;
// Packed into one atomic value so that a hook running on the receive thread cannot pair an old
// address with a new port.
std::atomic<uint64_t> readerPort4099{0};  // where frames for 127.0.0.1:4099 go

// Records first, then forwards. Forwarding uses the link's own socket, so the peer sees the tool's
// real source address and can answer to it.
void captureSend(const uint8_t* frame, size_t len, NetAddr to) {
    {
        std::lock_guard<std::mutex> g(sentLock);
        sentFrames.push_back(Sent{Bytes(frame, frame + len), to});
    }
    if (to.ip >> 24 != 127) return;
    NetAddr dest = to;
    if (to.ip == kLoopback && to.port == NET_READER_PORT) dest = netAddrUnpack(readerPort4099);
    netSocketSendTo(netDefaultLinkForTests().linkSocket.load(), frame, len, dest);
}

// Empties the record as it returns it, so a call whose result is ignored serves to discard frames
// a later check must not count.
std::vector<Sent> takeSent() {
    std::lock_guard<std::mutex> g(sentLock);
    std::vector<Sent> out;
    out.swap(sentFrames);
    return out;
}

// Puts a space before every byte, as the traces do after their colon: 51 4B becomes " 51 4B". The
// four chars of b hold the space, two digits and the terminating zero.
std::string hex(const uint8_t* d, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, " %02X", d[i]);
        s += b;
    }
    return s;
}

// Magic in bytes 0..3, then version, type, two CRC bytes and a two-byte payload length. Both
// frames carry B0 01 although version and type differ, because the CRC covers the payload alone
// and both payloads are empty.
const Bytes kHeartBeatReq = {0x51, 0x4B, 0x52, 0x46, 0x02, 0x04, 0xB0, 0x01, 0x00, 0x00};
const Bytes kLinkAck = {0x51, 0x4B, 0x52, 0x46, 0x04, 0x10, 0xB0, 0x01, 0x00, 0x00};

class DialLink : public ::testing::Test {
  protected:
    // Drains the recorders left over from an earlier test and stores the peer's address before the
    // hook goes in. The hook must be set before a test opens the link, since opening sends a login
    // request at once.
    void SetUp() override {
        netStartup();
        netLinkStateReset();
        viewRecorderStart();
        tagRegistryInit();
        reportsToRegistry();
        tagRegistryReset();  // as Start does
        viewRecorderTake();
        takeSent();
        readerPort4099 = netAddrPack(reader_.addr());
        netSendSetHook(captureSend);
    }
    void TearDown() override {
        // Closing comes first: while the receive thread runs it may still send, and those frames
        // must keep going through the hook.
        closeWithin(10);
        netSendSetHook(nullptr);
        netClockSetSource(nullptr);
    }

    Bytes next(const ReaderPeer& r) {
        Datagram d;
        EXPECT_TRUE(r.receive(&d)) << "nothing from the tool";
        return d.bytes;
    }

    // Opens to 127.0.0.1; the reader peer gets the first login request.
    void openToPeer() {
        netClientOpen("127.0.0.1");
        Datagram d;
        ASSERT_TRUE(reader_.receive(&d));
        ASSERT_EQ(d.bytes.size(), 43u);
        ASSERT_EQ(d.bytes[5], LOGIN_REQ);
        // The tool's port is not chosen by the test, so it is learned from the first datagram;
        // every later send to the tool depends on it.
        tool_ = d.from;
        // Drops the login request, so that a following ticksThatSent or takeSent sees later frames
        // only.
        takeSent();
    }

    // The version byte matters: on acceptance it becomes the link's reader version, which selects
    // heartbeats and the version of outgoing commands. The barrier comes from reader_ even when r
    // is another peer.
    void loginAck(const ReaderPeer& r, uint8_t version, Bytes payload = {NET_RESULT_OK}) {
        r.send(tool_, version, LOGIN_ACK, payload);
        barrier();
    }

    // Everything sent before has been handled by the receive thread.
    void barrier() {
        // Counts before sending and waits for one more, so traces of earlier barriers cannot
        // satisfy this one. The acknowledgement is also told to the answer recorder as a Call when
        // it comes from the opened address.
        size_t seen = trace_.count("rcv label alarm ack.\r\n");
        reader_.send(tool_, 4, LABEL_ALARM_ACK, {});
        ASSERT_TRUE(trace_.waitForCount("rcv label alarm ack.\r\n", seen + 1));
    }

    // Ticks 1..n; the tick numbers at which the tool sent something.
    static std::vector<int> ticksThatSent(int n, std::vector<Sent>* frames = nullptr) {
        // Takes the record after every tick to tie frames to tick numbers. Frames left from before
        // the call would be counted at tick 1, and frames is appended to, not cleared.
        std::vector<int> at;
        for (int t = 1; t <= n; ++t) {
            netTick();
            std::vector<Sent> s = takeSent();
            if (!s.empty()) at.push_back(t);
            if (frames) frames->insert(frames->end(), s.begin(), s.end());
        }
        return at;
    }

    TraceCapture trace_;
    // Outlives the link TearDown closes: the receive thread may still tell it.
    AnswerRecorder answers_;
    ReaderPeer reader_;
    NetAddr tool_{};
};

}  // namespace

TEST_F(DialLink, FirstLoginGoesToTheDefaultReaderAtOnce) {
    netClientOpen("192.168.1.195");
    std::vector<Sent> s = takeSent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].to.ip, 0xC0A801C3u);
    EXPECT_EQ(s[0].to.port, 4099);
    const Bytes& f = s[0].frame;
    ASSERT_EQ(f.size(), 43u);
    EXPECT_EQ(f[4], 4);
    EXPECT_EQ(f[5], LOGIN_REQ);
    // Name in bytes 0..15 and password in 16..31, both filled up with zeros, then one last byte;
    // with the 10-byte header that makes 43.
    Bytes expected(33, 0);
    std::memcpy(expected.data(), "admin", 5);
    std::memcpy(expected.data() + 16, "602417", 6);
    expected[32] = 0x0A;
    EXPECT_EQ(payloadOf(f), expected);
    // The dump leaves out the password field, frame bytes 26..41.
    std::string dump = "net send 43:" + hex(f.data(), 26) + hex(f.data() + 42, 1) + "\r\n";
    // The trace still states 43 bytes although only 27 are printed: 0..25 and 42.
    EXPECT_NE(trace_.text().find(dump), std::string::npos) << trace_.text();
    EXPECT_EQ(netDefaultLinkForTests().loginStep.load(), 1);

    // Longer settings are cut to their 16-byte fields; the password stays out
    // of every trace.
    netLoginSettingsSet("operator-0123456789", "secret-0123456789");
    trace_.clear();
    netCmdLogin();
    s = takeSent();
    ASSERT_EQ(s.size(), 1u);
    // The 19-character name keeps its first 16 characters and the 17-character password loses its
    // last one. Neither field then has room for a terminating zero.
    EXPECT_EQ(Bytes(s[0].frame.begin() + 10, s[0].frame.begin() + 26),
              Bytes((const uint8_t*)"operator-0123456", (const uint8_t*)"operator-0123456" + 16));
    EXPECT_EQ(Bytes(s[0].frame.begin() + 26, s[0].frame.begin() + 42),
              Bytes((const uint8_t*)"secret-012345678", (const uint8_t*)"secret-012345678" + 16));
    EXPECT_EQ(trace_.text().find(hex((const uint8_t*)"secret", 6)), std::string::npos);
}

TEST_F(DialLink, LoginRequestsAtTicksThreeEightThirteen) {
    netClientOpen("192.168.1.195");
    takeSent();
    std::vector<Sent> frames;
    // The first repeat comes after three ticks, the following ones five apart; the next would be
    // at 18, past the fourteen run here.
    EXPECT_EQ(ticksThatSent(14, &frames), (std::vector<int>{3, 8, 13}));
    for (const Sent& s : frames) {
        EXPECT_EQ(s.frame[5], LOGIN_REQ);
        EXPECT_EQ(s.to.ip, 0xC0A801C3u);
    }
}

TEST_F(DialLink, OlderReaderGetsHeartBeatsEveryFifteenTicks) {
    openToPeer();
    loginAck(reader_, 2);
    EXPECT_EQ(netLoggedIn(), 1);
    EXPECT_EQ(netDefaultLinkForTests().readerVersion.load(), 2);
    EXPECT_EQ(trace_.count("login ok.\r\n"), 1u);

    // The login timer still running from the opening brings the first one.
    std::vector<Sent> frames;
    EXPECT_EQ(ticksThatSent(3, &frames), (std::vector<int>{3}));
    EXPECT_EQ(next(reader_), kHeartBeatReq);
    // Braces make this a single byte of value 40, the count; the loop then appends forty states, 0
    // 1 2 3 repeating, so entry s holds s % 4.
    Bytes forty{40};
    for (int i = 0; i < 40; ++i) forty.push_back(uint8_t(i % 4));
    reader_.send(tool_, 2, HEART_BEAT_ACK, forty);
    barrier();
    for (int s = 0; s < NET_SUBSTATIONS; ++s) EXPECT_EQ(netSubstationState(s), s % 4) << s;

    // Counted from the heartbeat at tick 3 above. frames keeps that one too, so the loop below
    // checks three.
    EXPECT_EQ(ticksThatSent(30, &frames), (std::vector<int>{15, 30}));
    EXPECT_EQ(next(reader_), kHeartBeatReq);
    EXPECT_EQ(next(reader_), kHeartBeatReq);
    for (const Sent& s : frames) EXPECT_EQ(s.frame, kHeartBeatReq);
    // Sending heartbeats does not renew the link; the timeout keeps falling until the reader's
    // acknowledgement sets it back to 60.
    EXPECT_LT(netDefaultLinkForTests().linkTimeout.load(), 60);
    reader_.send(tool_, 2, HEART_BEAT_ACK, {10, 7, 7, 7});  // count says 10, three follow
    barrier();
    EXPECT_EQ(netDefaultLinkForTests().linkTimeout.load(), 60);
    // Entries 0..2 take the three states present; entry 3 keeps the 3 it got from the list of
    // forty.
    EXPECT_EQ(netSubstationState(2), 7);
    EXPECT_EQ(netSubstationState(3), 3);
    EXPECT_EQ(trace_.count("rcv heart beat ack.\r\n"), 2u);
}

TEST_F(DialLink, NewerReaderKeepsTheLinkWithLinkRequests) {
    openToPeer();
    loginAck(reader_, 4);
    EXPECT_TRUE(ticksThatSent(59).empty()) << "no heartbeats to a version 4 reader";
    EXPECT_EQ(netLoggedIn(), 1);
    reader_.send(tool_, 4, LINK_REQ, substationList(2, {0, 1}));
    EXPECT_EQ(next(reader_), kLinkAck);
    // Read with no barrier, so this counts on the states and the timeout being stored before
    // LINK_ACK goes out.
    EXPECT_EQ(netDefaultLinkForTests().linkTimeout.load(), 60);
    EXPECT_EQ(netSubstationState(1), 1);
    // The list held two states, so entry 2 still has the 2 every entry starts with.
    EXPECT_EQ(netSubstationState(2), 2);
    takeSent();
    // Together 118 ticks have passed since the login, which the link survives only because the
    // link request restarted its sixty.
    EXPECT_TRUE(ticksThatSent(59).empty());
    EXPECT_EQ(netLoggedIn(), 1);
    EXPECT_TRUE(trace_.waitForCount("rcv link req.\r\n", 1));
}

TEST_F(DialLink, LinkRequestBeforeLoginStoresStatesWithoutAnswer) {
    openToPeer();
    reader_.send(tool_, 4, LINK_REQ, substationList(1, {0}));
    barrier();
    EXPECT_EQ(netSubstationState(0), 0);
    EXPECT_EQ(netDefaultLinkForTests().linkTimeout.load(), 60);
    EXPECT_EQ(netLoggedIn(), 0);
    EXPECT_TRUE(takeSent().empty()) << "no LINK_ACK before the login is accepted";
    EXPECT_TRUE(reader_.idle());
}

// A second port on the reader's address is accepted, and the answer goes to that port rather than
// to the one the login came from.
TEST_F(DialLink, LinkRequestIsAnsweredWhereItCameFrom) {
    ReaderPeer otherPort(kLoopback);
    openToPeer();
    loginAck(reader_, 4);
    otherPort.send(tool_, 4, LINK_REQ, substationList(1, {3}));
    EXPECT_EQ(next(otherPort), kLinkAck);
    EXPECT_EQ(netSubstationState(0), 3);
    EXPECT_TRUE(reader_.idle());
}

TEST_F(DialLink, OnlyTheReadersAddressIsHeard) {
    if (!otherLoopbackSenderWorks()) GTEST_SKIP() << kNoOtherSender;
    ReaderPeer otherHost(kOtherLoopback);
    openToPeer();
    loginAck(otherHost, 4);
    EXPECT_EQ(netLoggedIn(), 0);
    loginAck(reader_, 4);
    otherHost.send(tool_, 4, LINK_REQ, substationList(1, {0}));
    otherHost.send(tool_, 2, HEART_BEAT_ACK, {1, 0});
    // Would be substation 3, tag 5 if it were taken.
    otherHost.send(tool_, 4, TAG_REPORT, {0, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0xC4});
    // Sent from reader_ after the other host's datagrams, so once it is handled they have been
    // handled too and the absence checks below mean something.
    barrier();
    EXPECT_TRUE(otherHost.idle()) << "no LINK_ACK to another address";
    EXPECT_EQ(netSubstationState(0), 2);
    std::vector<TagRow> rows;
    tagRegistrySnapshot(rows);
    EXPECT_TRUE(rows.empty());
    // The acknowledgements of commands only leave traces, from anyone.
    otherHost.send(tool_, 4, SMS_ACK, {});
    EXPECT_TRUE(trace_.waitForCount("rcv sms ack.\r\n", 1));
}

TEST_F(DialLink, OnlyAnAcceptingLoginAnswerCounts) {
    openToPeer();
    // A nonzero result byte is a refusal and an empty payload has no result at all; both leave
    // loginStep at 1 and the request timer undisturbed.
    loginAck(reader_, 4, {1});
    loginAck(reader_, 4, {});
    EXPECT_EQ(netLoggedIn(), 0);
    EXPECT_EQ(netDefaultLinkForTests().loginStep.load(), 1);
    EXPECT_EQ(ticksThatSent(8), (std::vector<int>{3, 8})) << "still asking";
    loginAck(reader_, 4);
    EXPECT_EQ(netLoggedIn(), 1);
    EXPECT_EQ(netDefaultLinkForTests().loginStep.load(), 2);
}

TEST_F(DialLink, TagReportLayoutFollowsTheReaderVersion) {
    // Read from offset 4: substation 2, tag 9. Read from 0: substation 1, tag 2.
    const Bytes report = {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x09, 0x00, 0xC4};
    openToPeer();
    reader_.send(tool_, 2, TAG_REPORT, report);  // not logged in yet
    loginAck(reader_, 2);
    reader_.send(tool_, 2, TAG_REPORT, report);
    loginAck(reader_, 4);  // a repeated acceptance leaves the registry alone
    reader_.send(tool_, 4, TAG_REPORT, report);
    barrier();

    std::vector<TagRow> rows;
    tagRegistrySnapshot(rows);
    // The snapshot is ordered by tag id. Version 2 reads byte 0 as substation and bytes 1..4 as
    // the tag; version 4 reads the same fields from byte 4 on. The RSSI is the last byte either
    // way, 0xC4 being -60.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].tagId, 2u);
    EXPECT_EQ(rows[0].substation, 1);
    EXPECT_EQ(rows[1].tagId, 9u);
    EXPECT_EQ(rows[1].substation, 2);
    EXPECT_EQ(rows[1].maxRssi, int8_t(0xC4));
    for (const char* head : {"51 4B 52 46 02 03", "51 4B 52 46 04 03"})
        EXPECT_EQ(trace_.text().find(head), std::string::npos) << "tag reports are never dumped";
}

TEST_F(DialLink, LostLinkLogsInAgainFiveTicksLater) {
    openToPeer();
    loginAck(reader_, 4);
    EXPECT_TRUE(ticksThatSent(59).empty());
    EXPECT_EQ(netLoggedIn(), 1);
    // The sixtieth silent tick drops the link and sends nothing itself; the login requests start
    // five ticks later.
    EXPECT_TRUE(ticksThatSent(1).empty());
    EXPECT_EQ(netLoggedIn(), 0);
    EXPECT_EQ(netDefaultLinkForTests().loginStep.load(), 0);

    netCmdLabelAlarm(3, 513, 5, 5);  // the page keeps calling: nothing while out
    EXPECT_TRUE(takeSent().empty());
    const Bytes report = {0, 0, 0, 0, 0x02, 0x00, 0x00, 0x00, 0x09, 0x00, 0xC4};
    reader_.send(tool_, 4, TAG_REPORT, report);  // the reader is back before the login
    barrier();
    std::vector<TagRow> rows;
    tagRegistrySnapshot(rows);
    EXPECT_TRUE(rows.empty()) << "reports wait for the login";
    std::vector<Sent> frames;
    EXPECT_EQ(ticksThatSent(10, &frames), (std::vector<int>{5, 10}));
    for (const Sent& f : frames) EXPECT_EQ(f.frame[5], LOGIN_REQ);
    // These being the next two frames the peer gets also shows that the alarm called while logged
    // out never reached it.
    EXPECT_EQ(next(reader_)[5], LOGIN_REQ);
    EXPECT_EQ(next(reader_)[5], LOGIN_REQ);
    loginAck(reader_, 4);
    EXPECT_EQ(netLoggedIn(), 1);
    netCmdLabelAlarm(3, 513, 5, 5);
    EXPECT_EQ(next(reader_)[5], LABEL_ALARM);
    reader_.send(tool_, 4, TAG_REPORT, report);
    barrier();
    tagRegistrySnapshot(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].tagId, 9u);
    takeSent();
    EXPECT_TRUE(ticksThatSent(59).empty()) << "a fresh sixty ticks";
    EXPECT_EQ(netLoggedIn(), 1);
}

TEST_F(DialLink, CommandsTakeTheReaderVersionAtSending) {
    // Fixes the time inside the short message: 2024-05-06 07:08:09 goes out as 04 05 06 07 08 09.
    netClockSetSource([] { return NetLocalTime{2024, 5, 6, 7, 8, 9}; });
    openToPeer();
    netCmdLabelAlarm(3, 513, 5, 5);
    netCmdSms(3, 513, 1000, "ab");
    EXPECT_TRUE(takeSent().empty()) << "nothing before the login";

    loginAck(reader_, 2);
    netCmdLabelAlarm(3, 513, 5, 5);
    // Substation 3, tag 513 as 00 00 02 01, then the two alarm arguments; the length field says 7.
    EXPECT_EQ(next(reader_), (Bytes{0x51, 0x4B, 0x52, 0x46, 0x02, 0x06, 0x3D, 0xEB, 0x00, 0x07,
                                    0x03, 0x00, 0x00, 0x02, 0x01, 0x05, 0x05}));
    netCmdSms(3, 513, 1000, "ab");
    Bytes sms = next(reader_);
    EXPECT_EQ(Bytes(sms.begin(), sms.begin() + 6), (Bytes{0x51, 0x4B, 0x52, 0x46, 0x02, SMS}));
    // After substation and tag come 1000 as 03 E8, the six time bytes, the text length 2 and "ab".
    EXPECT_EQ(payloadOf(sms), (Bytes{0x03, 0x00, 0x00, 0x02, 0x01, 0x03, 0xE8, 0x04, 0x05, 0x06,
                                     0x07, 0x08, 0x09, 0x02, 0x61, 0x62}));

    // A second acceptance with another version byte switches the following commands to version 4
    // without reopening the link.
    loginAck(reader_, 4);
    netCmdLabelAlarm(3, 513, NET_LIGHT_STOP, NET_ALERT_STOP_LENGTH);
    EXPECT_EQ(next(reader_), (Bytes{0x51, 0x4B, 0x52, 0x46, 0x04, 0x06, 0xBE, 0x69, 0x00, 0x07,
                                    0x03, 0x00, 0x00, 0x02, 0x01, 0x01, 0xFF}));

    for (uint8_t type : {LABEL_ALARM_REJ, SMS_ACK, SMS_REJ}) reader_.send(tool_, 4, type, {});
    barrier();
    for (const char* t : {"rcv label alarm rej.\r\n", "rcv sms ack.\r\n", "rcv sms rej.\r\n"})
        EXPECT_EQ(trace_.count(t), 1u) << t;
}

TEST_F(DialLink, AnswersOfTheReaderAreTold) {
    openToPeer();
    // Told with either version byte, logged in or not.
    reader_.send(tool_, 2, LABEL_ALARM_REJ, {});
    reader_.send(tool_, 4, SMS_ACK, {});
    loginAck(reader_, 4);
    reader_.send(tool_, 4, SMS_REJ, {1});
    reader_.send(tool_, 2, LABEL_ALARM_ACK, {});
    const std::vector<AnswerSeen> want = {{NetAnswerKind::Call, false, kLoopback},
                                          {NetAnswerKind::Sms, true, kLoopback},
                                          {NetAnswerKind::Call, true, kLoopback},  // the barrier
                                          {NetAnswerKind::Sms, false, kLoopback},
                                          {NetAnswerKind::Call, true, kLoopback}};
    // The recorder keeps arrival order, and waiting for the full count replaces a barrier, which
    // would add a sixth answer.
    EXPECT_EQ(answersSeen(answers_.waitFor(want.size())), want);
}

TEST_F(DialLink, AnswersFromAnotherAddressOnlyLeaveTraces) {
    // The reader is at 127.0.0.9; the peer gets what the tool sends it.
    netSendSetHook([](const uint8_t* frame, size_t len, NetAddr) {
        netSocketSendTo(netDefaultLinkForTests().linkSocket.load(), frame, len,
                        netAddrUnpack(readerPort4099));
    });
    netClientOpen("127.0.0.9");
    Datagram d;
    ASSERT_TRUE(reader_.receive(&d));
    tool_ = d.from;
    for (uint8_t type : {LABEL_ALARM_REJ, SMS_ACK, SMS_REJ}) reader_.send(tool_, 4, type, {});
    barrier();
    closeWithin(10);  // the receive thread has told all it was going to
    EXPECT_TRUE(answers_.waitFor(1, std::chrono::milliseconds(0)).empty());
    for (const char* t : {"rcv label alarm rej.\r\n", "rcv sms ack.\r\n", "rcv sms rej.\r\n"})
        EXPECT_EQ(trace_.count(t), 1u) << t;
}

TEST_F(DialLink, CloseEndsTheReceiveThreadWithoutTraffic) {
    for (int round = 0; round < 10; ++round) {
        openToPeer();
        // Each opening starts the table from 2 again, although the round before left entry 0 at 0.
        EXPECT_EQ(netSubstationState(0), 2);
        loginAck(reader_, 2);
        netDefaultLinkForTests().substationState[0] = 0;
        closeWithin(10);
        EXPECT_EQ(netDefaultLinkForTests().linkSocket.load(), NET_NO_SOCKET);
        EXPECT_EQ(netLoggedIn(), 0);
        EXPECT_EQ(netDefaultLinkForTests().loginTimer.load(), 0);
        EXPECT_EQ(netDefaultLinkForTests().loginStep.load(), 0);
        EXPECT_EQ(netDefaultLinkForTests().readerVersion.load(), 2)
            << "kept until the next acceptance";
        EXPECT_EQ(netSubstationState(0), 0) << "kept until the next receive thread";
        // Twenty ticks reach past every point where an open link would send: logins at 3, 8, 13
        // and 18, or a heartbeat at 15.
        EXPECT_TRUE(ticksThatSent(20).empty()) << "a closed link sends nothing";
    }
}
