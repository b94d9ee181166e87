// Many readers on one listening port over loopback: each logs in to a link of
// its own, its tags reach its own recorder only, and a wrong password, an
// unknown name, a replayed answer or a login from a new port each do only
// what they should.
#include "netListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bytes.h"
#include "netLink.h"
#include "netMessages.h"
#include "readerPeer.h"

namespace {

// The terminating zero is part of the login payload.
Bytes nameOf(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// The challenge must be NET_CHALLENGE_LEN bytes long, since only its pointer is handed on.
// challenge() below keeps to that even when the listener's answer is not what it expected.
Bytes answerTo(const Bytes& challenge, const std::string& password) {
    uint8_t field[NET_DEV_FIELD_LEN];
    netCopyField(field, sizeof field, password.c_str());
    uint8_t digest[NET_DIGEST_LEN];
    netAuthDigest(challenge.data(), field, digest);
    return Bytes(digest, digest + NET_DIGEST_LEN);
}

// The buffer is sized first and then cut to the length the encoder returns. The tests vary the tag
// id alone, which is enough to tell whose report arrived where.
Bytes tagReport(uint32_t tagId) {
    Bytes p(NET_LAYOUT_V4 + 6 + 7 + 1);
    const uint8_t extra[7] = {};
    p.resize(netTagReportEncode(p.data(), NET_LAYOUT_V4, tagId, 1, 0, extra, -40));
    return p;
}

const Bytes kAccepted(NET_AUTH_ACCEPT, NET_AUTH_ACCEPT + 6);

// The tags one link reports.
class Recorder final : public NetReportObserver {
  public:
    void tagReport(uint32_t tagId, int32_t, uint8_t, int8_t, const uint8_t*, int) override {
        // Reports arrive while the test's own thread is sending or waiting, so both sides take the
        // lock, and tags() hands out a copy.
        std::lock_guard<std::mutex> g(lock_);
        tags_.push_back(tagId);
    }
    std::vector<uint32_t> tags() {
        std::lock_guard<std::mutex> g(lock_);
        return tags_;
    }

  private:
    std::mutex lock_;
    std::vector<uint32_t> tags_;
};

// The site as a test has it: names and passwords, a recorder per link, and
// what the listener told.
class Site final : public NetListenerOwner {
  public:
    void setPassword(const std::string& name, const std::string& password) {
        std::lock_guard<std::mutex> g(lock_);
        passwords_[name] = password;
    }
    bool password(const std::string& name, std::string* password) override {
        std::lock_guard<std::mutex> g(lock_);
        auto at = passwords_.find(name);
        if (at == passwords_.end()) return false;
        *password = at->second;
        return true;
    }
    // The link is given a raw pointer, so the recorder sits behind a unique_ptr: its address stays
    // the same as the map grows. The site has to outlive the listener's links for the same reason.
    void linkMade(const std::string& name, NetLink& link) override {
        std::lock_guard<std::mutex> g(lock_);
        auto& r = recorders_[name];
        r = std::make_unique<Recorder>();
        link.reports.add(r.get());
    }
    void unknownName(const std::string& name, NetAddr from) override {
        std::lock_guard<std::mutex> g(lock_);
        unknown_.push_back(name + " " + std::to_string(from.port));
        changed_.notify_all();
    }
    // Events read as name, direction and reason, such as "dev1 in logged in", and are kept in the
    // order they came.
    void readerIn(const std::string& name, NetAddr, NetReaderReason r) override {
        std::lock_guard<std::mutex> g(lock_);
        events_.push_back(name + " in " + netReaderReasonName(r));
        changed_.notify_all();
    }
    void readerOut(const std::string& name, NetAddr, NetReaderReason r) override {
        std::lock_guard<std::mutex> g(lock_);
        events_.push_back(name + " out " + netReaderReasonName(r));
        changed_.notify_all();
    }
    // Takes the site's lock and then, inside tags(), the recorder's. Recorder::tagReport takes
    // only its own, so the two can't deadlock. A name with no link yet gives an empty list.
    std::vector<uint32_t> tagsOf(const std::string& name) {
        std::lock_guard<std::mutex> g(lock_);
        auto at = recorders_.find(name);
        return at == recorders_.end() ? std::vector<uint32_t>{} : at->second->tags();
    }
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> g(lock_);
        return events_;
    }
    std::vector<std::string> unknown() {
        std::lock_guard<std::mutex> g(lock_);
        return unknown_;
    }
    // A reader may have its answer before the owner's event is recorded, so tests wait here before
    // looking at events(). It returns as soon as there are at least n, or false after five
    // seconds.
    bool waitForEvents(size_t n) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, std::chrono::seconds(5), [&] { return events_.size() >= n; });
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, std::string> passwords_;
    std::map<std::string, std::unique_ptr<Recorder>> recorders_;
    std::vector<std::string> events_;
    std::vector<std::string> unknown_;
};

class ListenerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        netStartup();
        int result = NET_OPEN_PORT_IN_USE;
        // Another process may take the free port between finding it and opening it, so that one
        // result is tried again, up to five times. Any other result ends the loop at once and
        // fails the assertion below.
        for (int tries = 0; tries < 5 && result == NET_OPEN_PORT_IN_USE; ++tries)
            result = listener_.open(freeUdpPort());
        ASSERT_EQ(result, NET_OPEN_OK);
        tool_ = NetAddr{kLoopback, listener_.localPort()};
    }

    // When nothing comes, the failure is recorded and empty bytes are returned, so the caller's
    // comparison fails as well instead of the test hanging.
    Bytes next(const ReaderPeer& r) {
        Datagram d;
        EXPECT_TRUE(r.receive(&d)) << "no answer from the listener";
        return d.bytes;
    }
    Bytes challenge(const ReaderPeer& r, const std::string& name) {
        r.send(tool_, 4, CP_LOGIN_REQ, nameOf(name));
        const Bytes f = next(r);
        // An answer of another length holds no challenge. Zeros of the right length keep answerTo
        // within its buffer, and the login then fails where the test checks it.
        if (f.size() != NET_HEADER_LEN + NET_LOGIN_ACK_LEN) return Bytes(NET_CHALLENGE_LEN);
        return Bytes(f.begin() + 11, f.end());
    }
    // The payload of the listener's answer to an answer.
    Bytes answer(const ReaderPeer& r, const Bytes& a) {
        r.send(tool_, 4, CP_AUTH_REQ, a);
        return payloadOf(next(r));
    }
    // Everything r sent before has been handled once the heartbeat's answer came.
    bool heartBeat(const ReaderPeer& r) {
        r.send(tool_, 4, CP_HEART_BEAT_REQ, substationList(0, {}));
        Datagram d;
        // Looks at the next datagram only, so any earlier answer to r must have been read already.
        // The size check comes before the type byte at index 5 is read.
        return r.receive(&d, 2000) && d.bytes.size() > 5 && d.bytes[5] == CP_HEART_BEAT_ACK;
    }

    // Declared before the listener and so destroyed after it: the listener holds a reference to
    // the site, and its links point at the site's recorders.
    Site site_;
    NetListener listener_{site_};
    NetAddr tool_;
};

TEST_F(ListenerTest, FiftyReadersEachLogInAndReportIntoTheirOwnTable) {
    constexpr int kReaders = 50;
    std::vector<std::unique_ptr<ReaderPeer>> peers;
    for (int i = 0; i < kReaders; ++i) {
        // Every reader has a password of its own, dev2 for instance "pw15838", so an answer
        // checked against another reader's password would be refused.
        site_.setPassword("dev" + std::to_string(i), "pw" + std::to_string(i * 7919));
        peers.push_back(std::make_unique<ReaderPeer>());
    }
    for (int i = 0; i < kReaders; ++i) {
        const std::string name = "dev" + std::to_string(i);
        const Bytes ch = challenge(*peers[i], name);
        ASSERT_EQ(answer(*peers[i], answerTo(ch, "pw" + std::to_string(i * 7919))), kAccepted)
            << name;
    }
    // Each reader gets a block of 100 ids and uses three, dev3 sending 300, 301 and 302. A report
    // that strays into another recorder is therefore recognisable by its number.
    for (int i = 0; i < kReaders; ++i)
        for (uint32_t k = 0; k < 3; ++k)
            peers[i]->send(tool_, 4, CP_TAG_REPORT, tagReport(uint32_t(i) * 100 + k));
    // UDP sends return before the listener has handled them. Waiting for each reader's heartbeat
    // makes sure its three reports are in before the recorders are compared.
    for (int i = 0; i < kReaders; ++i) ASSERT_TRUE(heartBeat(*peers[i])) << i;
    ASSERT_TRUE(site_.waitForEvents(kReaders));
    EXPECT_EQ(listener_.readersIn(), size_t(kReaders));
    for (int i = 0; i < kReaders; ++i) {
        const uint32_t base = uint32_t(i) * 100;
        EXPECT_EQ(site_.tagsOf("dev" + std::to_string(i)),
                  (std::vector<uint32_t>{base, base + 1, base + 2}))
            << i;
    }
    // A call names its reader and reaches that reader only.
    EXPECT_TRUE(listener_.callTag("dev7", 1, 700, 3, 5));
    Datagram d;
    ASSERT_TRUE(peers[7]->receive(&d));
    EXPECT_EQ(d.bytes[5], CP_LABEL_ALARM);
    // The neighbouring reader is also logged in, so a call sent to everyone would show up here.
    EXPECT_TRUE(peers[8]->idle());
    EXPECT_FALSE(listener_.callTag("dev99", 1, 700, 3, 5)) << "no such reader";
}

// Reader A has logged in as dev1; then someone at another port does one thing.
enum class Act { WrongPassword, UnknownName, ReplayedAnswer, NewPort };
struct Case {
    const char* name;
    Act act;
    Bytes reply;            // the payload the listener answers B with
    bool moved;             // dev1's link now takes B's reports instead of A's
    std::string lastEvent;  // the owner's last in/out event
    size_t unknownNames;
};

TEST_F(ListenerTest, WhatAnotherPortCanDoToALoggedInReader) {
    const Case cases[] = {
        {"wrong password",
         Act::WrongPassword,
         {NET_RESULT_AUTH_FAILED},
         false,
         "dev1 in logged in",
         0},
        {"unknown name",
         Act::UnknownName,
         {NET_RESULT_UNKNOWN_DEVICE},
         false,
         "dev1 in logged in",
         1},
        {"replayed answer",
         Act::ReplayedAnswer,
         {NET_RESULT_AUTH_FAILED},
         false,
         "dev1 in logged in",
         0},
        {"new port", Act::NewPort, kAccepted, true, "dev1 in logged in from a new address", 0},
    };
    uint32_t tag = 1;
    for (const Case& c : cases) {
        // The fixture's own listener stays open but unused here. Pointing tool_ at the new one
        // makes the helpers talk to it.
        SCOPED_TRACE(c.name);
        // Each case its own listener and site, as a fresh run.
        Site site;
        site.setPassword("dev1", "secret1");
        NetListener listener(site);
        // Port 0 lets the system choose a free port, which localPort() then tells.
        ASSERT_EQ(listener.open(0), NET_OPEN_OK);
        tool_ = NetAddr{kLoopback, listener.localPort()};
        ReaderPeer a, b;
        // Kept beyond A's login because the replay case sends these same bytes again from B.
        const Bytes first = answerTo(challenge(a, "dev1"), "secret1");
        ASSERT_EQ(answer(a, first), kAccepted);
        switch (c.act) {
            case Act::WrongPassword:
                // B's login request for dev1 and its failed answer must both leave A logged in,
                // which the reports further down check.
                EXPECT_EQ(answer(b, answerTo(challenge(b, "dev1"), "secret2")), c.reply);
                break;
            case Act::UnknownName:
                b.send(tool_, 4, CP_LOGIN_REQ, nameOf("ghost"));
                EXPECT_EQ(payloadOf(next(b)), c.reply);
                break;
            case Act::ReplayedAnswer:
                // B needs an open challenge of its own, and the call also reads the login answer
                // off B's socket so that the next one read is the verdict. The value itself is not
                // used: A's digest was made over A's challenge and can't match this one.
                challenge(b, "dev1");
                EXPECT_EQ(answer(b, first), c.reply);
                break;
            case Act::NewPort:
                EXPECT_EQ(answer(b, answerTo(challenge(b, "dev1"), "secret1")), c.reply);
                break;
        }
        const ReaderPeer& now = c.moved ? b : a;
        const ReaderPeer& old = c.moved ? a : b;
        // Sent first, so that the heartbeat of the reader in charge is handled after it. In the
        // first case the ids are 1001 and 1, and the recorder must hold exactly 1: the report from
        // the port that isn't logged in leaves no trace.
        old.send(tool_, 4, CP_TAG_REPORT, tagReport(tag + 1000));
        now.send(tool_, 4, CP_TAG_REPORT, tagReport(tag));
        ASSERT_TRUE(heartBeat(now));
        EXPECT_EQ(site.tagsOf("dev1"), std::vector<uint32_t>{tag});
        // A's login is one event; a move adds B's as the second. Without the wait, back() could
        // still be A's.
        ASSERT_TRUE(site.waitForEvents(c.moved ? 2 : 1));
        EXPECT_EQ(site.events().back(), c.lastEvent);
        EXPECT_EQ(site.unknown().size(), c.unknownNames);
        // One even after the move: B takes A's place and is not counted beside it.
        EXPECT_EQ(listener.readersIn(), 1u);
        ++tag;
    }
}

// Drives the timeout by calling tick() directly instead of waiting in real time.
TEST_F(ListenerTest, EachReaderTimesOutOnItsOwn) {
    site_.setPassword("quiet", "q1");
    site_.setPassword("talker", "t1");
    ReaderPeer quiet, talker;
    ASSERT_EQ(answer(quiet, answerTo(challenge(quiet, "quiet"), "q1")), kAccepted);
    ASSERT_EQ(answer(talker, answerTo(challenge(talker, "talker"), "t1")), kAccepted);
    ASSERT_TRUE(heartBeat(talker));
    // The talker's heartbeat after 59 ticks starts its silence over, so the sixtieth tick finds
    // quiet silent for 60 and the talker for only one. Just one of them may drop out.
    for (int i = 0; i < 59; ++i) listener_.tick();
    ASSERT_TRUE(heartBeat(talker));
    listener_.tick();
    // Two logins and then the timeout make three events.
    ASSERT_TRUE(site_.waitForEvents(3));
    EXPECT_EQ(site_.events().back(), "quiet out timed out");
    EXPECT_EQ(listener_.readersIn(), 1u);
    EXPECT_NE(netLoggedIn(*listener_.link("talker")), 0);
    // The link of a reader that timed out can still be looked up; it is only no longer logged in.
    EXPECT_EQ(netLoggedIn(*listener_.link("quiet")), 0);
    // It comes back on its own.
    ASSERT_EQ(answer(quiet, answerTo(challenge(quiet, "quiet"), "q1")), kAccepted);
    ASSERT_TRUE(site_.waitForEvents(4));
    // Returning from the same port after a timeout is reported as a plain login, not as one from a
    // new address.
    EXPECT_EQ(site_.events().back(), "quiet in logged in");
}

// What the system did to the port's socket, asked while open; nothing once closed.
TEST_F(ListenerTest, TheSocketsDropsAndBufferWhileOpen) {
    // Starts at a value other than the expected 0, so the check below passes only if the call
    // really wrote its result.
    uint32_t drops = 99;
    int asked = 0, granted = 0;
#ifdef __linux__
    ASSERT_TRUE(listener_.kernelDrops(&drops));
    EXPECT_EQ(drops, 0u);
    ASSERT_TRUE(listener_.recvBuffer(&asked, &granted));
    // The system may grant a different size than was asked for, so neither an exact value nor
    // equality is required.
    EXPECT_GT(asked, 0);
    EXPECT_GT(granted, 0);
#endif
    listener_.close();
    // Holds on every platform: with the socket closed there is nothing to ask, and both calls must
    // say so by returning false.
    EXPECT_FALSE(listener_.kernelDrops(&drops));
    EXPECT_FALSE(listener_.recvBuffer(&asked, &granted));
}

}  // namespace
