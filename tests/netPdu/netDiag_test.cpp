// What the diagnostics sink hears: each received datagram's fate in both
// roles, the sent frames with the login password starred, and nothing at all
// while no sink is installed. Datagrams go straight into netRecvHandle; sends
// go to a hook, never to a socket.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "netCrc16.h"
#include "netDiag.h"
#include "netDial.h"
#include "netListen.h"
#include "netMessages.h"
#include "netRandom.h"
#include "netRecv.h"
#include "netRole.h"
#include "netSend.h"

namespace {

// kReader is the address open() stores as the link's peer. kOther differs in both ip and port, so
// it can stand for a second reader or for a reader that has moved.
constexpr NetAddr kReader{0x7F000001, 4099};
constexpr NetAddr kOther{0x7F000002, 5000};
constexpr uint16_t kLocalPort = 8800;

// An owned copy of one NetDiagFrame. Name and bytes are copied out of the frame's pointers, so a
// test can compare them after the reporting call has returned.
struct Event {
    NetDiagDir dir;
    bool listening;
    uint32_t peerIp;
    uint16_t peerPort;
    uint16_t localPort;
    uint8_t type;
    bool tagReport;
    NetVerdict verdict;
    std::string name;
    Bytes bytes;
    int64_t timeUs;
};

std::vector<Event> events;
// Frames as the send hook received them, password included. They are kept apart from events so
// that the two can be compared.
std::vector<Bytes> wire;
// The clock runs on from test to test, since only the order of times is compared. clockCalls
// restarts in SetUp.
int64_t clockNow = 0;
int clockCalls = 0;

void record(const NetDiagFrame& f) {
    events.push_back({f.dir, f.listening, f.peer.ip, f.peer.port, f.localPort, f.type, f.tagReport,
                      f.verdict, f.name, Bytes(f.bytes, f.bytes + f.len), f.timeUs});
}
void ignoreTrace(const char*) {}
const NetDiagSink kRecorder = {record, ignoreTrace};

void captureSend(const uint8_t* frame, size_t len, NetAddr) {
    wire.emplace_back(frame, frame + len);
}
// Each reading is 1000 later than the one before, so a later event can't carry an earlier time,
// and the count shows whether anyone asked for the time at all.
int64_t testClock() {
    ++clockCalls;
    return clockNow += 1000;
}
// Fills the challenge with 3, 10, 17 and so on. Being repeatable, it lets rightAnswer() compute
// the digest without picking the challenge out of the sent frame.
bool fixedChallenge(uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t(i * 7 + 3);
    return true;
}
// A random source that fails, for the login that can't be given a challenge.
bool noRandom(uint8_t*, size_t) { return false; }

Bytes textOf(const char* s, size_t n) { return Bytes(s, s + n); }

// Digest of the fixed challenge and the device password. The password text must stay the same as
// the one open() stores, or the "right answer" cases turn into wrong digests.
Bytes rightAnswer() {
    uint8_t challenge[NET_CHALLENGE_LEN];
    fixedChallenge(challenge, sizeof challenge);
    uint8_t password[NET_DEV_FIELD_LEN];
    netCopyField(password, sizeof password, "602417");
    Bytes digest(NET_DIGEST_LEN);
    netAuthDigest(challenge, password, digest.data());
    return digest;
}

// A layout 4 tag report for tag 513. The buffer gets its room before encoding because the encoder
// writes through a raw pointer; the length it returns then sets the payload size.
Bytes report(uint8_t substation, uint8_t state) {
    Bytes p(NET_LAYOUT_V4 + 14);
    p.resize(netTagReportEncode(p.data(), NET_LAYOUT_V4, 513, substation, state, p.data(), -40));
    return frameOf(4, CP_TAG_REPORT, p);
}

// The link as each case finds it.
enum class Before { Nothing, LoggedIn, Challenge, ChallengeExpired, ChallengeAnswered };

class NetDiag : public ::testing::Test {
  protected:
    // The link state and the recordings are emptied before the hooks go in, so nothing from an
    // earlier test is counted.
    void SetUp() override {
        netLinkStateReset();
        events.clear();
        wire.clear();
        clockCalls = 0;
        netSendSetHook(captureSend);
        netRandomSetSource(fixedChallenge);
        netDiagSetClock(testClock);
        netDiagInstall(&kRecorder);
    }
    // The hooks are global to the process, so each one is taken out again; otherwise later tests
    // would go on reporting into these vectors.
    void TearDown() override {
        netDiagInstall(nullptr);
        netDiagSetClock(nullptr);
        netRandomSetSource(nullptr);
        netSendSetHook(nullptr);
        netLinkStateReset();
    }

    static void open(const NetRole* role, Before before) {
        NetLink& s = netDefaultLinkForTests();
        s.role = role;
        s.localPort = kLocalPort;
        s.recvRunning = 1;
        netCopyField(reinterpret_cast<uint8_t*>(s.devName), NET_DEV_FIELD_LEN, "dev001");
        netCopyField(s.devPassword, NET_DEV_FIELD_LEN, "602417");
        s.peerAddr = netAddrPack(kReader);
        const Bytes login = frameOf(4, CP_LOGIN_REQ, textOf("dev001", 7));
        if (before == Before::LoggedIn) s.netLoggedIn = 1;
        if (before >= Before::Challenge) netRecvHandle(login.data(), login.size(), kReader);
        if (before == Before::ChallengeExpired)
            for (int i = 0; i < 10; ++i) netTick();
        if (before == Before::ChallengeAnswered) {
            const Bytes auth = frameOf(4, CP_AUTH_REQ, rightAnswer());
            netRecvHandle(auth.data(), auth.size(), kReader);
        }
        events.clear();
        wire.clear();
    }
};

// One datagram with the link state it meets and the fate it should get. The expected name is empty
// except where a login name is refused.
struct Case {
    const char* what;
    bool listening;
    Before before;
    Bytes datagram;
    NetAddr from;
    NetVerdict verdict;
    const char* name;
};

// A listening link shows an answer to the challenge with '*' in its place.
Bytes shownOf(bool listening, Bytes f) {
    if (!listening || f.size() <= NET_HEADER_LEN || f[5] != CP_AUTH_REQ) return f;
    return frameOf(f[4], CP_AUTH_REQ, Bytes(f.size() - NET_HEADER_LEN, '*'));
}

// Takes the frame by value, so the caller's good frame stays intact for the other cases.
Bytes broken(Bytes f, size_t at, uint8_t value) {
    f[at] = value;
    return f;
}
// Adds a byte behind a complete frame, so the datagram's size no longer agrees with the length in
// its header.
Bytes grown(Bytes f) {
    f.push_back(0);
    return f;
}

TEST_F(NetDiag, EachReceivedDatagramGivesOneEventWithItsFate) {
    const Bytes beat = frameOf(4, CP_HEART_BEAT_REQ, Bytes{0, 0, 0, 0, 1, 0});
    const Case cases[] = {
        {"nine bytes", true, Before::LoggedIn, Bytes(beat.begin(), beat.begin() + 9), kReader,
         NetVerdict::TooShort, ""},
        {"magic", true, Before::LoggedIn, broken(beat, 0, 'X'), kReader, NetVerdict::BadMagic, ""},
        {"length", true, Before::LoggedIn, grown(beat), kReader, NetVerdict::BadLength, ""},
        {"crc", true, Before::LoggedIn, broken(beat, 6, uint8_t(beat[6] ^ 1)), kReader,
         NetVerdict::BadCrc, ""},
        {"out of range", true, Before::LoggedIn, frameOf(4, 0x30, {}), kReader, NetVerdict::BadType,
         ""},
        {"in range, no handler", true, Before::LoggedIn, frameOf(4, CP_LOGIN_ACK, {0}), kReader,
         NetVerdict::BadType, ""},
        {"report from another", true, Before::LoggedIn, report(3, 0x20), kOther,
         NetVerdict::NotFromReader, ""},
        {"report before login", true, Before::Nothing, report(3, 0x20), kReader,
         NetVerdict::NotLoggedIn, ""},
        {"beat before login", true, Before::Nothing, beat, kReader, NetVerdict::NotLoggedIn, ""},
        {"report too short", true, Before::LoggedIn,
         frameOf(4, CP_TAG_REPORT, Bytes{0, 0, 0, 0, 3, 0, 0}), kReader, NetVerdict::ReportTooShort,
         ""},
        {"substation 34", true, Before::LoggedIn, report(34, 0x20), kReader,
         NetVerdict::SubstationOver33, ""},
        {"state 0x0E", true, Before::LoggedIn, report(3, 0x0E), kReader, NetVerdict::StateDropped,
         ""},
        {"report", true, Before::LoggedIn, report(33, 0x2E), kReader, NetVerdict::Accepted, ""},
        {"beat", true, Before::LoggedIn, beat, kReader, NetVerdict::Accepted, ""},
        // An answer from elsewhere is traced, never told as the reader's.
        {"sms reject from another", true, Before::LoggedIn, frameOf(4, CP_SMS_REJ, {}), kOther,
         NetVerdict::NotFromReader, ""},
        {"call answer from another", true, Before::LoggedIn, frameOf(4, CP_LABEL_ALARM_ACK, {}),
         kOther, NetVerdict::NotFromReader, ""},
        {"call answer from the reader", true, Before::LoggedIn, frameOf(4, CP_LABEL_ALARM_REJ, {}),
         kReader, NetVerdict::Accepted, ""},
        {"dial: sms answer from another", false, Before::LoggedIn, frameOf(4, SMS_ACK, {}), kOther,
         NetVerdict::NotFromReader, ""},
        {"dial: call answer from the reader", false, Before::LoggedIn,
         frameOf(4, LABEL_ALARM_ACK, {}), kReader, NetVerdict::Accepted, ""},
        {"name in other case", true, Before::Nothing, frameOf(4, CP_LOGIN_REQ, textOf("DEV001", 7)),
         kOther, NetVerdict::NameRefused, "DEV001"},
        {"name unprintable", true, Before::Nothing,
         frameOf(4, CP_LOGIN_REQ, Bytes{'d', 0xC4, 0xE3, '\\', '\n', 0x7F}), kReader,
         NetVerdict::NameRefused, "d\xC4\xE3\\x5C\\x0A\\x7F"},
        {"name too long", true, Before::Nothing, frameOf(4, CP_LOGIN_REQ, Bytes(40, 'a')), kReader,
         NetVerdict::NameRefused, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..."},
        {"login", true, Before::Nothing, frameOf(4, CP_LOGIN_REQ, textOf("dev001", 7)), kReader,
         NetVerdict::Accepted, ""},
        {"answer of 15", true, Before::Challenge, frameOf(4, CP_AUTH_REQ, Bytes(15)), kReader,
         NetVerdict::AnswerBadLength, ""},
        {"answer, none asked", true, Before::Nothing, frameOf(4, CP_AUTH_REQ, rightAnswer()),
         kReader, NetVerdict::AnswerNoChallenge, ""},
        {"answer again", true, Before::ChallengeAnswered, frameOf(4, CP_AUTH_REQ, rightAnswer()),
         kReader, NetVerdict::AnswerNoChallenge, ""},
        {"answer too late", true, Before::ChallengeExpired, frameOf(4, CP_AUTH_REQ, rightAnswer()),
         kReader, NetVerdict::AnswerExpired, ""},
        {"wrong answer", true, Before::Challenge, frameOf(4, CP_AUTH_REQ, Bytes(16, 1)), kReader,
         NetVerdict::AnswerWrongDigest, ""},
        {"right answer", true, Before::Challenge, frameOf(4, CP_AUTH_REQ, rightAnswer()), kOther,
         NetVerdict::LoginAccepted, ""},
        {"dial: listening code", false, Before::Nothing, frameOf(4, CP_LOGIN_ACK, {0}), kReader,
         NetVerdict::BadType, ""},
        {"dial: code 0x0C", false, Before::Nothing, frameOf(4, 0x0C, {}), kReader,
         NetVerdict::BadType, ""},
        {"dial: login answer from another", false, Before::Nothing, frameOf(4, LOGIN_ACK, {0}),
         kOther, NetVerdict::NotFromReader, ""},
        {"dial: login refused", false, Before::Nothing, frameOf(4, LOGIN_ACK, {1}), kReader,
         NetVerdict::LoginRefused, ""},
        {"dial: login accepted", false, Before::Nothing, frameOf(4, LOGIN_ACK, {0}), kReader,
         NetVerdict::LoginAccepted, ""},
        {"dial: report before login", false, Before::Nothing, frameOf(2, TAG_REPORT, Bytes(8)),
         kReader, NetVerdict::NotLoggedIn, ""},
        {"dial: link request", false, Before::LoggedIn, frameOf(4, LINK_REQ, Bytes{0, 0, 0, 0, 0}),
         kReader, NetVerdict::Accepted, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        netLinkStateReset();
        open(c.listening ? &netRoleListen : &netRoleDial, c.before);
        netRecvHandle(c.datagram.data(), c.datagram.size(), c.from);
        ASSERT_FALSE(events.empty());
        const Event& e = events.front();
        EXPECT_EQ(e.dir, NetDiagDir::In);
        EXPECT_EQ(e.listening, c.listening);
        EXPECT_EQ(netVerdictName(e.verdict), std::string(netVerdictName(c.verdict)));
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.peerIp, c.from.ip);
        EXPECT_EQ(e.peerPort, c.from.port);
        EXPECT_EQ(e.localPort, kLocalPort);
        EXPECT_EQ(e.bytes, shownOf(c.listening, c.datagram));
        EXPECT_EQ(e.type, c.datagram.size() > 5 ? c.datagram[5] : 0);
        EXPECT_EQ(e.tagReport, e.type == (c.listening ? CP_TAG_REPORT : TAG_REPORT));
        // Whatever the tool answered comes after the request, as Sent.
        ASSERT_EQ(events.size(), 1 + wire.size());
        for (size_t i = 1; i < events.size(); ++i) {
            EXPECT_EQ(events[i].dir, NetDiagDir::Out);
            EXPECT_EQ(events[i].verdict, NetVerdict::Sent);
            EXPECT_EQ(events[i].bytes, wire[i - 1]);
            EXPECT_GE(events[i].timeUs, e.timeUs);
        }
    }
}

TEST_F(NetDiag, LoginWithoutRandomSourceIsToldAsSuch) {
    open(&netRoleListen, Before::Nothing);
    // Replaced after open(), just before the login arrives, so the failure hits the challenge for
    // this request. TearDown removes it.
    netRandomSetSource(noRandom);
    const Bytes login = frameOf(4, CP_LOGIN_REQ, textOf("dev001", 7));
    netRecvHandle(login.data(), login.size(), kReader);
    // A single event also shows that no answer went out, as a sent frame would have added a second
    // one.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].verdict, NetVerdict::NoRandom);
}

TEST_F(NetDiag, AnsweredRequestComesBeforeItsAnswer) {
    open(&netRoleListen, Before::Nothing);
    const Bytes login = frameOf(4, CP_LOGIN_REQ, textOf("dev001", 7));
    // The login comes from kOther although open() stored kReader as peer: the request is taken
    // from a new address and the answer goes back to it.
    netRecvHandle(login.data(), login.size(), kOther);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, CP_LOGIN_REQ);
    EXPECT_EQ(events[1].type, CP_LOGIN_ACK);
    EXPECT_EQ(events[1].peerIp, kOther.ip);
    EXPECT_EQ(events[1].peerPort, kOther.port);
    EXPECT_EQ(events[1].bytes.size(), NET_HEADER_LEN + NET_LOGIN_ACK_LEN);
}

TEST_F(NetDiag, SentLoginHidesThePasswordInAValidFrame) {
    open(&netRoleDial, Before::Nothing);
    netLoginSettingsSet("admin", "secret-pw");
    netCmdLogin();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(wire.size(), 1u);
    const Event& e = events[0];
    EXPECT_EQ(e.dir, NetDiagDir::Out);
    EXPECT_EQ(e.verdict, NetVerdict::Sent);
    EXPECT_EQ(e.type, LOGIN_REQ);
    EXPECT_EQ(e.peerIp, kReader.ip);
    EXPECT_FALSE(e.listening);
    const Bytes& b = e.bytes;
    ASSERT_EQ(b.size(), NET_HEADER_LEN + NET_LOGIN_REQ_LEN);
    const size_t pw = NET_HEADER_LEN + NET_LOGIN_PASSWORD_OFFSET;
    EXPECT_EQ(Bytes(b.begin() + pw, b.begin() + pw + NET_LOGIN_FIELD_LEN),
              Bytes(NET_LOGIN_FIELD_LEN, '*'));
    EXPECT_EQ(b[NET_HEADER_LEN], 'a');
    const uint16_t crc = netCrc16(b.data() + 8, b.size() - 8);
    EXPECT_EQ(b[6], uint8_t(crc >> 8));
    EXPECT_EQ(b[7], uint8_t(crc));
    // The wire keeps the password.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&wire[0][pw])), "secret-pw");
    // Other sends are copied as they went.
    netDefaultLinkForTests().netLoggedIn = 1;
    netCmdLabelAlarm(3, 513, 5, 5);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].bytes, wire[1]);
}

std::vector<std::string> traces;
void recordTrace(const char* text) { traces.emplace_back(text); }

std::string hexOf(const Bytes& b) {
    std::string s;
    char h[4];
    for (uint8_t x : b) {
        std::snprintf(h, sizeof h, " %02X", x);
        s += h;
    }
    return s;
}

// The challenge and the answer together would give the device password to a
// brute force; the answer is shown as '*' and the verdict still tells.
TEST_F(NetDiag, ListeningAnswerIsBlankedInEveryEventAndTraceAndTheVerdictStillTells) {
    const NetDiagSink sink = {record, recordTrace};
    netDiagInstall(&sink);
    struct Answer {
        const char* what;
        Bytes datagram;
        NetVerdict verdict;
        bool crcHolds;
    };
    const Bytes right = frameOf(4, CP_AUTH_REQ, rightAnswer());
    Bytes wrong = rightAnswer();
    wrong[0] ^= 1;
    const Answer answers[] = {
        {"right", right, NetVerdict::LoginAccepted, true},
        {"wrong", frameOf(4, CP_AUTH_REQ, wrong), NetVerdict::AnswerWrongDigest, true},
        {"bad crc", broken(right, 7, uint8_t(right[7] ^ 1)), NetVerdict::BadCrc, false},
        {"one byte long", frameOf(4, CP_AUTH_REQ, grown(rightAnswer())),
         NetVerdict::AnswerBadLength, true},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.what);
        netLinkStateReset();
        open(&netRoleListen, Before::Challenge);
        traces.clear();
        netRecvHandle(a.datagram.data(), a.datagram.size(), kReader);
        ASSERT_FALSE(events.empty());
        const Bytes& shown = events[0].bytes;
        EXPECT_EQ(events[0].verdict, a.verdict);
        ASSERT_EQ(shown.size(), a.datagram.size());
        EXPECT_EQ(Bytes(shown.begin() + NET_HEADER_LEN, shown.end()),
                  Bytes(shown.size() - NET_HEADER_LEN, '*'));
        const uint16_t crc = netCrc16(shown.data() + 8, shown.size() - 8);
        EXPECT_EQ(shown[6] == uint8_t(crc >> 8) && shown[7] == uint8_t(crc), a.crcHolds);
        // The receive dump is the event's bytes.
        bool dumped = false;
        for (const std::string& t : traces) {
            EXPECT_EQ(t.find(hexOf(Bytes(a.datagram.begin() + NET_HEADER_LEN,
                                         a.datagram.begin() + NET_HEADER_LEN + 4))),
                      std::string::npos)
                << t;
            dumped = dumped || t.find(hexOf(shown)) != std::string::npos;
        }
        EXPECT_TRUE(dumped);
    }
    netDiagInstall(&kRecorder);
}

TEST_F(NetDiag, WithoutSinkNothingIsBuilt) {
    open(&netRoleListen, Before::LoggedIn);
    const Bytes r = report(3, 0x20);
    netRecvHandle(r.data(), r.size(), kReader);
    // Proves that this report does reach an installed sink, so the silence checked below means
    // something.
    ASSERT_EQ(events.size(), 1u);
    netDiagInstall(nullptr);
    clockCalls = 0;
    const Bytes login = frameOf(4, CP_LOGIN_REQ, textOf("dev001", 7));
    // Changes one bit in the low checksum byte, which gives a datagram that is refused.
    const Bytes bad = broken(login, 7, uint8_t(login[7] ^ 1));
    // With the sink gone, these four calls cover an accepted report, an answered login, a refused
    // datagram and a command of the tool's own.
    netRecvHandle(r.data(), r.size(), kReader);
    netRecvHandle(login.data(), login.size(), kReader);
    netRecvHandle(bad.data(), bad.size(), kReader);
    netCmdLabelAlarm(3, 513, 5, 5);
    EXPECT_EQ(events.size(), 1u);
    // The clock is not even read, so the cost of a diagnostic frame is saved and not just its
    // delivery.
    EXPECT_EQ(clockCalls, 0);
    // The link itself works on: the login answer and the label alarm were both sent.
    EXPECT_EQ(wire.size(), 2u);
}

}  // namespace
