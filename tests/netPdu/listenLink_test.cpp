// The listening role end to end: a reader peer on loopback logs in to the
// tool, answers its challenge, sends heartbeats and tag reports; the test
// drives netTick itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "answerRecorder.h"
#include "bytes.h"
#include "netClock.h"
#include "netDiag.h"
#include "netFrame.h"
#include "netListen.h"
#include "netMessages.h"
#include "netRandom.h"
#include "readerPeer.h"
#include "registry/viewRecorder.h"
#include "registryReports.h"
#include "tagRegistry.h"
#include "traceCapture.h"

namespace {

const char kDevName[] = "dev001";
// LoginChallengeAndRightAnswer looks for these six characters as hex in the trace, 36 30 32 34 31
// 37. A changed password needs that string changed with it, or the check passes without testing
// anything.
const char kDevPassword[] = "602417";

// The closing zero byte is part of the payload: "dev001" gives seven bytes, and "" gives a single
// zero byte rather than an empty payload.
Bytes nameOf(const char* s) { return Bytes(s, s + std::strlen(s) + 1); }

// Works out the answer as a reader would. The password first goes into its fixed-width,
// zero-filled field, because the digest covers the padding too. The challenge is passed on without
// its length, so it has to be a full NET_CHALLENGE_LEN bytes.
Bytes answerTo(const Bytes& challenge, const char* password) {
    uint8_t field[NET_DEV_FIELD_LEN];
    netCopyField(field, sizeof field, password);
    uint8_t digest[NET_DIGEST_LEN];
    netAuthDigest(challenge.data(), field, digest);
    return Bytes(digest, digest + NET_DIGEST_LEN);
}

// Builds a report payload of the length its state calls for. The buffer starts at the largest size
// (layout bytes, 6 fixed, 7 extra, 1 RSSI), and extra is padded to seven bytes so that the encoder
// can read as many as the state announces, whatever the caller gave.
Bytes tagReport(uint32_t tagId, uint8_t substation, uint8_t state, Bytes extra, int8_t rssi) {
    Bytes p(NET_LAYOUT_V4 + 6 + 7 + 1);
    extra.resize(7);
    // Trims to the length the encoder returns: state 0 leaves 4 + 6 + 0 + 1 = 11 bytes, state 0x61
    // with three extra bytes leaves 14.
    p.resize(
        netTagReportEncode(p.data(), NET_LAYOUT_V4, tagId, substation, state, extra.data(), rssi));
    return p;
}

// Runs each test against a real socket and receive thread, while the test thread stands in for the
// one-second timer. Link state, registry, sink and sources are global, so SetUp resets them and
// TearDown puts the sources back. After sending something that gets no answer, a test has to call
// barrier() before it looks at state.
class ListenLink : public ::testing::Test {
  protected:
    // The registry and its report sink are in place before netServerOpen starts the receive
    // thread, so the first datagram already finds them.
    void SetUp() override {
        netStartup();
        netLinkStateReset();
        viewRecorderStart();
        tagRegistryInit();
        reportsToRegistry();
        tagRegistryReset();  // as Start does
        viewRecorderTake();
        int result = NET_OPEN_PORT_IN_USE;
        // Another process can take the port between freeUdpPort and the bind, so a port in use is
        // retried with a new one, up to five times. A different failure ends the loop at once and
        // shows in the assertion.
        for (int tries = 0; tries < 5 && result == NET_OPEN_PORT_IN_USE; ++tries) {
            tool_ = NetAddr{kLoopback, freeUdpPort()};
            result = netServerOpen(tool_.port, kDevName, kDevPassword);
        }
        ASSERT_EQ(result, NET_OPEN_OK);
    }
    void TearDown() override {
        // Closing comes first: it ends the receive thread, which draws challenges from the random
        // source, before the sources are switched back.
        closeWithin(10);
        netRandomSetSource(nullptr);
        netClockSetSource(nullptr);
    }

    // The next frame the peer receives from the tool.
    Bytes next(const ReaderPeer& r) {
        Datagram d;
        EXPECT_TRUE(r.receive(&d)) << "no answer from the tool";
        // With nothing received there is no sender to compare, so a missing answer is reported
        // once and not a second time as a wrong port.
        if (!d.bytes.empty()) {
            EXPECT_EQ(d.from.port, tool_.port);
        }
        return d.bytes;
    }

    // Returns the challenge of an accepted login request.
    Bytes requestChallenge(const ReaderPeer& r) {
        r.send(tool_, 4, CP_LOGIN_REQ, nameOf(kDevName));
        Bytes f = next(r);
        // 267 is 10 header bytes, 1 result byte and 256 challenge bytes, so the challenge starts
        // at offset 11.
        EXPECT_EQ(f.size(), 267u);
        // A frame of another size would make the indexing below run past its end. The zero
        // challenge returned instead still has full length, which answerTo needs.
        if (f.size() != 267u) return Bytes(NET_CHALLENGE_LEN);
        EXPECT_EQ(f[5], CP_LOGIN_ACK);
        EXPECT_EQ(f[10], NET_RESULT_OK);
        return Bytes(f.begin() + 11, f.end());
    }

    // The authentication answer's frame, once the tool has finished with it
    // (the answer goes out before the state changes).
    Bytes answer(const ReaderPeer& r, const Bytes& a) {
        r.send(tool_, 4, CP_AUTH_REQ, a);
        Bytes f = next(r);
        barrier();
        return f;
    }

    // The heartbeat answer, once the list is stored.
    Bytes heartBeat(const ReaderPeer& r, const Bytes& list) {
        r.send(tool_, 4, CP_HEART_BEAT_REQ, list);
        Bytes f = next(r);
        barrier();
        return f;
    }

    // Does the whole exchange, also when a reader is already logged in, and in that case the
    // registry is emptied. A failed ASSERT in here leaves this helper but not the test that called
    // it. On success the barrier inside answer() has also sent one short-message answer from
    // reader_.
    void logIn(const ReaderPeer& r) {
        Bytes ch = requestChallenge(r);
        ASSERT_EQ(payloadOf(answer(r, answerTo(ch, kDevPassword))),
                  Bytes(NET_AUTH_ACCEPT, NET_AUTH_ACCEPT + 6));
        ASSERT_EQ(netLoggedIn(), 1);
    }

    // Everything sent before returns has been handled by the receive thread:
    // datagrams reach the tool's socket in the order they were sent.
    void barrier() {
        // Counted before sending, so earlier barriers and answers of the same kind don't satisfy
        // the wait. CP_SMS_ACK suits the purpose because it is traced for a sender that is not
        // logged in as well, and gets no reply that a later next() or idle() would trip over.
        // Clearing the trace between count and wait would break this.
        size_t seen = trace_.count("cp rcv sms ack.\r\n");
        reader_.send(tool_, 4, CP_SMS_ACK, {});
        ASSERT_TRUE(trace_.waitForCount("cp rcv sms ack.\r\n", seen + 1));
    }

    // Calls netTick directly, so sixty seconds of link time pass without waiting.
    static void ticks(int n) {
        for (int i = 0; i < n; ++i) netTick();
    }

    TraceCapture trace_;
    // Outlives the link TearDown closes: the receive thread may still tell it.
    AnswerRecorder answers_;
    // barrier() sends from this peer even after another one has taken over the link.
    ReaderPeer reader_;
    NetAddr tool_{};
};

// A refusal is the 10 header bytes plus one result byte, while an acceptance has six payload bytes
// and so 16 in all. The size is tested first, so an empty frame gives false instead of being
// indexed; next() has by then reported the missing answer.
bool isAuthRefusal(const Bytes& f) {
    return f.size() == 11 && f[5] == CP_AUTH_ACK && f[10] == NET_RESULT_AUTH_FAILED;
}

}  // namespace

namespace {
struct TooLongSeen {
    NetVerdict verdict;
    NetAddr peer;
    Bytes bytes;
};
std::mutex tooLongLock;
std::vector<TooLongSeen> tooLongSeen;
void recordTooLong(const NetDiagFrame& f) {
    std::lock_guard<std::mutex> g(tooLongLock);
    if (f.dir == NetDiagDir::In)
        tooLongSeen.push_back({f.verdict, f.peer, Bytes(f.bytes, f.bytes + f.len)});
}
const NetDiagSink kTooLongSink = {recordTooLong, nullptr};
}  // namespace

// A datagram longer than the receive buffer is told with what was read of it
// and the link goes on with the next one.
TEST_F(ListenLink, DatagramLongerThanAFrameIsToldWithWhatWasRead) {
    {
        std::lock_guard<std::mutex> g(tooLongLock);
        tooLongSeen.clear();
    }
    netDiagInstall(&kTooLongSink);
    const Bytes big = frameOf(4, CP_HEART_BEAT_REQ, Bytes(1490, 0x5A));
    reader_.sendRaw(tool_, big);
    requestChallenge(reader_);  // answered only after the long one was read
    // The request's own event is told once its answer has gone out.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> g(tooLongLock);
            if (tooLongSeen.size() >= 2) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    netDiagInstall(nullptr);

    std::lock_guard<std::mutex> g(tooLongLock);
    ASSERT_EQ(tooLongSeen.size(), 2u);
    EXPECT_EQ(tooLongSeen[0].verdict, NetVerdict::TooLong);
    EXPECT_EQ(std::string(netVerdictName(tooLongSeen[0].verdict)), "longer than a frame");
    EXPECT_EQ(tooLongSeen[0].peer.ip, reader_.addr().ip);
    EXPECT_EQ(tooLongSeen[0].peer.port, reader_.addr().port);
    EXPECT_EQ(tooLongSeen[0].bytes, Bytes(big.begin(), big.begin() + NET_RX_BUF_LEN));
    EXPECT_EQ(tooLongSeen[1].verdict, NetVerdict::Accepted);
}

TEST_F(ListenLink, LoginChallengeAndRightAnswer) {
    Bytes ch = requestChallenge(reader_);
    EXPECT_TRUE(trace_.waitForCount("rcv login req.\r\nnet send 267:", 1));
    EXPECT_EQ(netLoggedIn(), 0) << "a challenge alone does not log in";

    Bytes f = answer(reader_, answerTo(ch, kDevPassword));
    EXPECT_EQ(f, (Bytes{0x51, 0x4B, 0x52, 0x46, 0x04, 0x23, 0xCA, 0xB3, 0x00, 0x06, 0x00, 0x0F,
                        0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(netLoggedIn(), 1);
    EXPECT_EQ(netDefaultLinkForTests().linkTimeout.load(), 60);
    NetAddr peer = netAddrUnpack(netDefaultLinkForTests().peerAddr.load());
    EXPECT_EQ(peer.ip, reader_.addr().ip);
    EXPECT_EQ(peer.port, reader_.addr().port);
    EXPECT_TRUE(trace_.waitForCount("auth ok\r\nnet send 16:", 1));
    EXPECT_EQ(trace_.text().find("36 30 32 34 31 37"), std::string::npos)
        << "the device password never reaches a trace";
}

TEST_F(ListenLink, UnknownDeviceNameIsRefused) {
    // The three names differ from the right one by letter case, by one extra character and by
    // being empty.
    for (const char* name : {"DEV001", "dev0011", ""}) {
        reader_.send(tool_, 4, CP_LOGIN_REQ, nameOf(name));
        EXPECT_EQ(next(reader_),
                  (Bytes{0x51, 0x4B, 0x52, 0x46, 0x04, 0x21, 0x91, 0xF1, 0x00, 0x01, 0x02}))
            << name;
    }
    // The name may also end with the payload instead of a zero byte.
    reader_.send(tool_, 4, CP_LOGIN_REQ, Bytes(kDevName, kDevName + 6));
    EXPECT_EQ(next(reader_).size(), 267u);
    // One trace for each of the three refused names; the unterminated but right name adds none.
    EXPECT_EQ(trace_.count("netCmdCPLoginAck error unknown device name\r\n"), 3u);
}

TEST_F(ListenLink, RefusedAnswers) {
    struct Case {
        const char* name;
        int ticksBefore;  // after the challenge
        int length;       // answer bytes; 16 = the digest itself
        bool corrupt;
        const char* trace;
    };
    // A null trace means the answer has the right length, so the refusal has to come from the
    // digest or from expiry and no length error may be traced.
    const Case cases[] = {
        {"wrong digest", 0, 16, true, nullptr},
        {"15 bytes", 0, 15, false, "netCmdCPAuthAck error len 15\r\n"},
        {"17 bytes", 0, 17, false, "netCmdCPAuthAck error len 17\r\n"},
        {"challenge expired at 10 ticks", 10, 16, false, nullptr},
        {"11 ticks late", 11, 16, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace_.clear();
        // Each case asks for its own challenge, so ticks or refusals of the case before don't
        // carry over.
        Bytes ch = requestChallenge(reader_);
        ticks(c.ticksBefore);
        Bytes a = answerTo(ch, kDevPassword);
        // A single flipped bit is enough to make the digest wrong.
        if (c.corrupt) a[7] ^= 0x01;
        // Cuts the right digest to 15 bytes or adds a zero as the 17th. In the longer case the
        // first 16 bytes are still right, so it is the length that gets it refused.
        a.resize(size_t(c.length), 0);
        Bytes f = answer(reader_, a);
        EXPECT_TRUE(isAuthRefusal(f));
        EXPECT_EQ(netLoggedIn(), 0);
        barrier();
        if (c.trace) {
            EXPECT_EQ(trace_.count(c.trace), 1u);
        } else {
            EXPECT_EQ(trace_.count("netCmdCPAuthAck error"), 0u);
        }
    }
    // No challenge pending at all, and a right answer to the replaced challenge.
    Bytes first = requestChallenge(reader_);
    // A challenge lives ten ticks, so this uses up the first one completely.
    ticks(10);
    EXPECT_TRUE(isAuthRefusal(answer(reader_, Bytes(16, 0)))) << "zeros match no pending challenge";
    Bytes second = requestChallenge(reader_);
    // The answer fits the first challenge while the second is pending. This refusal doesn't use
    // the second one up: its own answer is still accepted below.
    EXPECT_TRUE(isAuthRefusal(answer(reader_, answerTo(first, kDevPassword))));
    // Nine ticks is still in time.
    ticks(9);
    // Ten ticks of life less nine leaves one, so the answer is taken on the last tick.
    EXPECT_FALSE(isAuthRefusal(answer(reader_, answerTo(second, kDevPassword))));
    EXPECT_EQ(netLoggedIn(), 1);
}

TEST_F(ListenLink, AnAcceptedAnswerIsNotTakenTwice) {
    Bytes ch = requestChallenge(reader_);
    Bytes right = answerTo(ch, kDevPassword);
    ASSERT_FALSE(isAuthRefusal(answer(reader_, right)));
    reader_.send(tool_, 4, CP_TAG_REPORT, tagReport(7, 1, 0, {}, -40));
    barrier();
    const uint64_t peer = netDefaultLinkForTests().peerAddr.load();

    // Replayed from the same reader or from anywhere else within the
    // challenge's ten seconds: refused, and nothing moves. Nor does an answer
    // of 16 zero bytes (what the digest is once cleared) or any other.
    std::mt19937 random(unsigned(::testing::UnitTest::GetInstance()->random_seed()));
    Bytes guess(NET_DIGEST_LEN);
    for (uint8_t& b : guess) b = uint8_t(random());
    const Bytes zeros(NET_DIGEST_LEN, 0);
    for (const Bytes& a : {right, zeros, guess}) {
        EXPECT_TRUE(isAuthRefusal(answer(reader_, a)));
        if (!otherLoopbackSenderWorks()) continue;
        ReaderPeer other(kOtherLoopback);
        other.send(tool_, 4, CP_AUTH_REQ, a);
        Datagram d;
        ASSERT_TRUE(other.receive(&d));
        EXPECT_TRUE(isAuthRefusal(d.bytes));
        barrier();
    }
    EXPECT_EQ(netDefaultLinkForTests().peerAddr.load(), peer);
    EXPECT_EQ(netLoggedIn(), 1);
    std::vector<TagRow> rows;
    tagRegistrySnapshot(rows);
    EXPECT_EQ(rows.size(), 1u) << "the table is not emptied by a replay";

    // A reader whose acceptance was lost asks again and gets a new challenge.
    logIn(reader_);
}

TEST_F(ListenLink, ChallengeComesFromTheRandomSource) {
    // Two challenges within one second differ: nothing time-based feeds them.
    Bytes a = requestChallenge(reader_);
    Bytes b = requestChallenge(reader_);
    EXPECT_NE(a, b);
    EXPECT_NE(a, Bytes(NET_CHALLENGE_LEN, 0));

    // The value is cut to a byte and wraps: index 36 gives 253, index 37 gives 260 and so 4. The
    // check below applies the same cut.
    netRandomSetSource([](uint8_t* out, size_t n) {
        for (size_t i = 0; i < n; ++i) out[i] = uint8_t(i * 7 + 1);
        return true;
    });
    Bytes fixed = requestChallenge(reader_);
    for (size_t i = 0; i < fixed.size(); ++i) ASSERT_EQ(fixed[i], uint8_t(i * 7 + 1)) << i;

    // A failing source gives no challenge at all rather than a guessable one.
    netRandomSetSource([](uint8_t*, size_t) { return false; });
    reader_.send(tool_, 4, CP_LOGIN_REQ, nameOf(kDevName));
    // Without waiting here, idle() could be true just because the request had not been handled
    // yet. The other tests that expect silence use the barrier in the same way.
    barrier();
    EXPECT_TRUE(reader_.idle());
    EXPECT_EQ(trace_.count("netCmdCPLoginAck error no random source\r\n"), 1u);
}

TEST_F(ListenLink, HeartBeatsCarryClampedSubstationLists) {
    // Not logged in: no answer, table untouched.
    reader_.send(tool_, 4, CP_HEART_BEAT_REQ, substationList(3, {0, 0, 0}));
    barrier();
    EXPECT_TRUE(reader_.idle());
    for (int s = 0; s < NET_SUBSTATIONS; ++s) ASSERT_EQ(netSubstationState(s), 2) << s;

    logIn(reader_);
    ticks(30);
    Bytes forty(40);
    for (size_t i = 0; i < forty.size(); ++i) forty[i] = uint8_t(i % 4);
    EXPECT_EQ(heartBeat(reader_, substationList(40, forty)),
              (Bytes{0x51, 0x4B, 0x52, 0x46, 0x04, 0x26, 0xB0, 0x01, 0x00, 0x00}));
    EXPECT_EQ(netDefaultLinkForTests().linkTimeout.load(), 60);
    for (int s = 0; s < NET_SUBSTATIONS; ++s) EXPECT_EQ(netSubstationState(s), s % 4) << s;

    // Count 10 but only three states behind it: three stored, the rest kept.
    heartBeat(reader_, substationList(10, {7, 7, 7}));
    EXPECT_EQ(netSubstationState(2), 7);
    EXPECT_EQ(netSubstationState(3), 3);
    // A list too short for its count byte changes nothing and is still answered.
    heartBeat(reader_, {0, 0});
    EXPECT_EQ(netSubstationState(0), 7);
    EXPECT_TRUE(trace_.waitForCount("rcv heart beat req.\r\nnet send 10:", 3));
}

TEST_F(ListenLink, TagReportsReachTheRegistry) {
    reader_.send(tool_, 4, CP_TAG_REPORT, tagReport(5, 1, 0, {}, -40));  // not logged in
    logIn(reader_);
    // Takes several limits at once: the largest tag id, the last substation, and a state that
    // announces three extra bytes.
    reader_.send(tool_, 4, CP_TAG_REPORT, tagReport(0xFFFFFFFF, 33, 0x61, {9, 8, 7}, -50));
    reader_.send(tool_, 4, CP_TAG_REPORT, tagReport(7, 34, 0, {}, -50));     // no such substation
    reader_.send(tool_, 4, CP_TAG_REPORT, tagReport(8, 2, 0x0E, {}, -50));   // state 0x0E
    reader_.send(tool_, 4, CP_TAG_REPORT, tagReport(9, 2, 0x2E, {5}, -60));  // n = 1
    // State 0xE0 announces seven extra bytes, so this layout needs 4 + 6 + 7 + 1 = 18 bytes and
    // gets 11. It names tag 10, which the next report fills properly.
    reader_.send(tool_, 4, CP_TAG_REPORT, {0, 0, 0, 0, 2, 0, 0, 0, 10, 0xE0, 1});  // too short
    Bytes longer = tagReport(10, 3, 0, {}, -10);
    // The place where the RSSI would normally be now reads 0 and -20 follows it. Had the decoder
    // used the fixed place, the row would show 0.
    longer.back() = 0;
    longer.push_back(uint8_t(-20));  // the RSSI is the last byte, wherever it is
    reader_.send(tool_, 4, CP_TAG_REPORT, longer);
    barrier();

    std::vector<TagRow> rows;
    tagRegistrySnapshot(rows);
    // Tags 5, 7, 8 and the short report are dropped. The rows come back by ascending tag id,
    // although the largest id was sent first.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].tagId, 9u);
    EXPECT_EQ(rows[0].state, 0x2E);
    EXPECT_EQ(rows[0].extra[0], 5);
    EXPECT_EQ(rows[1].tagId, 10u);
    EXPECT_EQ(rows[1].maxRssi, -20);
    EXPECT_EQ(rows[2].tagId, 0xFFFFFFFFu);
    EXPECT_EQ(rows[2].substation, 33);
    EXPECT_EQ(rows[2].state, 0x61);
    EXPECT_EQ(Bytes(rows[2].extra, rows[2].extra + 3), (Bytes{9, 8, 7}));
    EXPECT_EQ(rows[2].maxRssi, -50);
    // These are the first six bytes of a version 4 tag report frame, as a dump would print them.
    EXPECT_EQ(trace_.text().find("51 4B 52 46 04 24"), std::string::npos)
        << "tag reports are never dumped";
}

TEST_F(ListenLink, WithNoReportSinkTheRegistryIsLeftAlone) {
    netReportSinkInstall(nullptr);
    // Written straight into the registry, past the missing sink. A report getting through would
    // add a second row, and a reset getting through would remove this one.
    tagRegistryUpdate(1, 1, 0, -40, nullptr, 0);
    logIn(reader_);
    reader_.send(tool_, 4, CP_TAG_REPORT, tagReport(2, 1, 0, {}, -40));
    barrier();
    logIn(reader_);  // a repeated login's reset is dropped as well
    std::vector<TagRow> rows;
    tagRegistrySnapshot(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].tagId, 1u);
}

TEST_F(ListenLink, OnlyTheAuthenticatedReaderIsHeard) {
    ReaderPeer samePcOtherPort(kLoopback);
    logIn(reader_);
    samePcOtherPort.send(tool_, 4, CP_TAG_REPORT, tagReport(2, 1, 0, {}, -40));
    barrier();
    std::vector<TagRow> rows;
    tagRegistrySnapshot(rows);
    ASSERT_EQ(rows.size(), 1u) << "the port is not compared";

    if (!otherLoopbackSenderWorks()) GTEST_SKIP() << kNoOtherSender;
    ReaderPeer other(kOtherLoopback);
    other.send(tool_, 4, CP_TAG_REPORT, tagReport(1, 1, 0, {}, -40));
    other.send(tool_, 4, CP_HEART_BEAT_REQ, substationList(1, {0}));
    barrier();
    EXPECT_TRUE(other.idle()) << "a heartbeat from another address is not answered";
    EXPECT_EQ(netSubstationState(0), 2);
    tagRegistrySnapshot(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].tagId, 2u);

    // Logins are taken from anyone; the new reader takes over.
    logIn(other);
    EXPECT_EQ(netAddrUnpack(netDefaultLinkForTests().peerAddr.load()).ip, kOtherLoopback);
    reader_.send(tool_, 4, CP_HEART_BEAT_REQ, substationList(1, {0}));
    barrier();
    EXPECT_TRUE(reader_.idle());
    other.send(tool_, 4, CP_HEART_BEAT_REQ, substationList(1, {0}));
    EXPECT_EQ(next(other)[5], CP_HEART_BEAT_ACK);
}

TEST_F(ListenLink, LogoutAfterSixtySilentTicksAndRecovery) {
    logIn(reader_);
    reader_.send(tool_, 4, CP_TAG_REPORT, tagReport(1, 1, 0, {}, -40));
    barrier();
    // A login sets the timeout to 60, so 59 ticks leave one and the next tick ends the link.
    ticks(59);
    EXPECT_EQ(netLoggedIn(), 1);
    ticks(1);
    EXPECT_EQ(netLoggedIn(), 0);

    // Logged out: reports and calls stop, heartbeats go unanswered.
    netCmdLabelAlarm(3, 513, 5, 5);
    reader_.send(tool_, 4, CP_TAG_REPORT, tagReport(2, 1, 0, {}, -40));
    reader_.send(tool_, 4, CP_HEART_BEAT_REQ, substationList(0, {}));
    barrier();
    // One check covers both the call made while logged out and the unanswered heartbeat.
    EXPECT_TRUE(reader_.idle());

    // Logging in again after a loss keeps the registry; a repeated login while
    // logged in empties it.
    logIn(reader_);
    std::vector<TagRow> rows;
    tagRegistrySnapshot(rows);
    EXPECT_EQ(rows.size(), 1u);
    reader_.send(tool_, 4, CP_TAG_REPORT, tagReport(3, 1, 0, {}, -40));  // taken again
    barrier();
    tagRegistrySnapshot(rows);
    EXPECT_EQ(rows.size(), 2u);
    logIn(reader_);
    tagRegistrySnapshot(rows);
    EXPECT_TRUE(rows.empty());

    // A heartbeat restarts the sixty ticks.
    ticks(50);
    heartBeat(reader_, substationList(0, {}));
    ticks(59);
    EXPECT_EQ(netLoggedIn(), 1);
    ticks(1);
    EXPECT_EQ(netLoggedIn(), 0);
}

TEST_F(ListenLink, CallsAndShortMessagesGoToTheReader) {
    // A fixed time makes the short message's time bytes, and with them its CRC, predictable.
    netClockSetSource([] { return NetLocalTime{2024, 5, 6, 7, 8, 9}; });
    netCmdLabelAlarm(3, 513, 5, 5);  // not logged in: nothing
    netCmdSms(3, 513, 1000, "ab");
    logIn(reader_);

    // The payload is substation 03, tag 00 00 02 01 (2 * 256 + 1 = 513), then alert length and
    // light mode, both 05.
    const Bytes call = {0x51, 0x4B, 0x52, 0x46, 0x04, 0x27, 0x3D, 0xEB, 0x00,
                        0x07, 0x03, 0x00, 0x00, 0x02, 0x01, 0x05, 0x05};
    for (int second = 0; second < 3; ++second) {  // the page repeats it each second
        netCmdLabelAlarm(3, 513, 5, 5);
        EXPECT_EQ(next(reader_), call);
    }
    // The arguments are light mode, then length, but the frame carries the length first: 01, then
    // FF. The calls above pass 5 for both and would not notice a swap; this one does.
    netCmdLabelAlarm(3, 513, NET_LIGHT_STOP, NET_ALERT_STOP_LENGTH);
    EXPECT_EQ(next(reader_), (Bytes{0x51, 0x4B, 0x52, 0x46, 0x04, 0x27, 0xBE, 0x69, 0x00, 0x07,
                                    0x03, 0x00, 0x00, 0x02, 0x01, 0x01, 0xFF}));

    // A null text sends nothing, so the next frame the reader gets is the "ab" message.
    netCmdSms(3, 513, 1000, nullptr);
    netCmdSms(3, 513, 1000, "ab");
    // Message number 1000 is 03 E8, the year 2024 travels as 04, and the text length 02 stands
    // before the two characters.
    EXPECT_EQ(next(reader_), (Bytes{0x51, 0x4B, 0x52, 0x46, 0x04, 0x2A, 0x05, 0x32, 0x00,
                                    0x10, 0x03, 0x00, 0x00, 0x02, 0x01, 0x03, 0xE8, 0x04,
                                    0x05, 0x06, 0x07, 0x08, 0x09, 0x02, 0x61, 0x62}));
    netCmdSms(3, 513, 40000, std::string(200, 'x').c_str());
    Bytes longSms = next(reader_);
    // The text is cut to 110 characters: 10 header bytes + 14 fixed bytes + 110 = 134.
    EXPECT_EQ(longSms.size(), 134u);
    // 40000 is 0x9C40, high byte first. Offset 15 is the header's 10 bytes plus payload offset 5.
    EXPECT_EQ(longSms[15], 0x9C);
    EXPECT_EQ(longSms[16], 0x40);
    EXPECT_TRUE(reader_.idle());

    // The reader's answers only leave traces.
    reader_.send(tool_, 4, CP_LABEL_ALARM_ACK, {});
    reader_.send(tool_, 4, CP_LABEL_ALARM_REJ, {1});
    reader_.send(tool_, 4, CP_SMS_REJ, {});
    barrier();
    EXPECT_NE(trace_.text().find("cp rcv label alarm ack.\r\n"), std::string::npos);
    EXPECT_NE(trace_.text().find("cp rcv label alarm rej.\r\n"), std::string::npos);
    EXPECT_NE(trace_.text().find("cp rcv sms rej.\r\n"), std::string::npos);
    EXPECT_TRUE(reader_.idle());
}

TEST_F(ListenLink, AnswersOfTheAuthenticatedReaderAreTold) {
    // Before any login no reader is accepted: traces only.
    reader_.send(tool_, 4, CP_LABEL_ALARM_ACK, {});
    barrier();
    EXPECT_EQ(trace_.count("cp rcv label alarm ack.\r\n"), 1u);

    logIn(reader_);
    for (uint8_t type : {CP_LABEL_ALARM_REJ, CP_LABEL_ALARM_ACK, CP_SMS_REJ, CP_SMS_ACK})
        reader_.send(tool_, 4, type, {});
    // In the order sent, after the entry from the login. The call answer and the barrier's
    // short-message answer sent before the login are absent, which shows that they were not passed
    // on.
    const std::vector<AnswerSeen> fromReader = {{NetAnswerKind::Sms, true, kLoopback},
                                                {NetAnswerKind::Call, false, kLoopback},
                                                {NetAnswerKind::Call, true, kLoopback},
                                                {NetAnswerKind::Sms, false, kLoopback},
                                                {NetAnswerKind::Sms, true, kLoopback}};
    // The first is the short-message answer the login's barrier sends.
    EXPECT_EQ(answersSeen(answers_.waitFor(fromReader.size())), fromReader);

    if (!otherLoopbackSenderWorks()) GTEST_SKIP() << kNoOtherSender;
    ReaderPeer other(kOtherLoopback);
    other.send(tool_, 4, CP_LABEL_ALARM_ACK, {});
    other.send(tool_, 4, CP_SMS_REJ, {});
    // Sent last as a marker: once it turns up directly after the earlier entries, the other peer's
    // two answers have been handled and were not passed on.
    reader_.send(tool_, 4, CP_LABEL_ALARM_REJ, {});
    std::vector<AnswerSeen> all = fromReader;
    all.push_back({NetAnswerKind::Call, false, kLoopback});
    EXPECT_EQ(answersSeen(answers_.waitFor(all.size())), all);
    EXPECT_EQ(trace_.count("cp rcv sms rej.\r\n"), 2u) << "another address still leaves its trace";
}

TEST_F(ListenLink, BrokenAndOversizedDatagramsAreDropped) {
    logIn(reader_);
    // A valid heartbeat whose list would set entry 0 to 0, so a damaged copy that got through
    // would change the table as well as draw an answer.
    Bytes hb = frameOf(4, CP_HEART_BEAT_REQ, substationList(1, {0}));
    Bytes badCrc = hb;
    // Bytes 6 and 7 of a frame hold the CRC.
    badCrc[7] ^= 0xFF;
    Bytes trailing = hb;
    trailing.push_back(0);
    reader_.sendRaw(tool_, badCrc);
    reader_.sendRaw(tool_, trailing);
    // One byte short of a full header.
    reader_.sendRaw(tool_, Bytes(hb.begin(), hb.begin() + 9));
    reader_.sendRaw(tool_, Bytes(1025, 0x51));
    reader_.send(tool_, 2, LOGIN_ACK, {0});  // the other role's code
    barrier();
    EXPECT_TRUE(reader_.idle());
    EXPECT_EQ(netSubstationState(0), 2);
    EXPECT_EQ(trace_.count("crc error\r\n"), 1u);
    EXPECT_EQ(trace_.count("len wrong\r\n"), 1u);
    EXPECT_EQ(trace_.count("errno = "), 1u) << "a datagram over 1024 bytes fails the receive";
    // The link still works.
    reader_.sendRaw(tool_, hb);
    EXPECT_EQ(next(reader_)[5], CP_HEART_BEAT_ACK);
}

TEST_F(ListenLink, CloseEndsTheReceiveThreadWithoutTraffic) {
    for (int round = 0; round < 10; ++round) {
        netDefaultLinkForTests().substationState[5] = 0;
        closeWithin(10);
        EXPECT_EQ(netDefaultLinkForTests().linkSocket.load(), NET_NO_SOCKET);
        EXPECT_EQ(netDefaultLinkForTests().recvRunning.load(), 0);
        EXPECT_EQ(netSubstationState(5), 0) << "closing keeps the table";
        ASSERT_EQ(netServerOpen(tool_.port, kDevName, kDevPassword), NET_OPEN_OK);
        EXPECT_EQ(netSubstationState(5), 2) << "a new receive thread starts from 2";
    }
    logIn(reader_);
    closeWithin(10);
    EXPECT_EQ(netLoggedIn(), 0);
    EXPECT_EQ(netDefaultLinkForTests().linkTimeout.load(), 0);
    EXPECT_EQ(netDefaultLinkForTests().authDigestLife.load(), 0);
    EXPECT_EQ(netAddrUnpack(netDefaultLinkForTests().peerAddr.load()).port, reader_.addr().port);
}

TEST_F(ListenLink, PortInUseIsResultTwo) {
    closeWithin(10);
    NetSocket holder = netSocketOpen();
    ASSERT_EQ(netSocketBind(holder, NetAddr{0, tool_.port}), 0);
    trace_.clear();
    EXPECT_EQ(netServerOpen(tool_.port, kDevName, kDevPassword), NET_OPEN_PORT_IN_USE);
    EXPECT_EQ(netDefaultLinkForTests().linkSocket.load(), NET_NO_SOCKET);
    EXPECT_EQ(trace_.text(), "netServerOpen bind socket fail 10048\r\n");
    netSocketClose(holder);
    EXPECT_EQ(netServerOpen(tool_.port, kDevName, kDevPassword), NET_OPEN_OK);
}
