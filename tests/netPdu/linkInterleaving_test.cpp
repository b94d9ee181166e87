// The one-second tick and the receive thread meeting in the middle of a
// change: a datagram handled between the tick's decision and its stores must
// not be undone by them, nor see half of them. The tick hook runs the
// receive side on a second thread exactly there and gives it time to finish;
// with the link lock it can only run once the tick is done.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include "bytes.h"
#include "netDial.h"
#include "netListen.h"
#include "netMessages.h"
#include "netRandom.h"
#include "netRecv.h"
#include "netRole.h"
#include "netSend.h"
#include "registry/viewRecorder.h"
#include "registryReports.h"
#include "tagRegistry.h"

namespace {

const NetAddr kReader{0x7F000001, 40001};
const char kDevName[] = "dev001";
const char kDevPassword[] = "602417";

std::mutex sentLock;
std::vector<Bytes> sent;

void capture(const uint8_t* frame, size_t n, NetAddr) {
    std::lock_guard<std::mutex> g(sentLock);
    sent.emplace_back(frame, frame + n);
}

std::vector<Bytes> sentOfType(uint8_t type) {
    std::lock_guard<std::mutex> g(sentLock);
    std::vector<Bytes> out;
    for (const Bytes& f : sent)
        if (f.size() >= NET_HEADER_LEN && f[5] == type) out.push_back(f);
    return out;
}

// Each challenge differs from the one before.
uint8_t challengeByte = 0;
bool countingChallenge(uint8_t* out, size_t n) {
    std::memset(out, ++challengeByte, n);
    return true;
}

void deliver(uint8_t version, uint8_t type, const Bytes& payload, NetAddr from = kReader) {
    const Bytes f = frameOf(version, type, payload);
    netRecvHandle(f.data(), f.size(), from);
}

void ticks(int n) {
    for (int i = 0; i < n; ++i) netTick();
}

// What the tick hook runs on the second thread, and that thread's end.
std::function<void()> midTick;
std::future<void> midTickDone;

void runMidTick() {
    midTickDone = std::async(std::launch::async, midTick);
    // Long enough for an unlocked handler to finish; a locked one waits for
    // the tick and finishes after it.
    midTickDone.wait_for(std::chrono::milliseconds(300));
}

// One tick with f run on another thread between the tick's decision and its
// stores; returns once both are done.
void tickWithMidTick(std::function<void()> f) {
    midTick = std::move(f);
    netTickSetHook(runMidTick);
    netTick();
    netTickSetHook(nullptr);
    ASSERT_TRUE(midTickDone.valid()) << "the tick never reached its hook";
    midTickDone.wait();
}

class LinkInterleaving : public ::testing::Test {
  protected:
    void SetUp() override {
        netLinkStateReset();
        viewRecorderStart();
        tagRegistryInit();
        reportsToRegistry();
        tagRegistryReset();
        viewRecorderTake();
        {
            std::lock_guard<std::mutex> g(sentLock);
            sent.clear();
        }
        netSendSetHook(capture);
        challengeByte = 0;
        netRandomSetSource(countingChallenge);
    }
    void TearDown() override {
        netTickSetHook(nullptr);
        if (midTickDone.valid()) midTickDone.wait();
        netSendSetHook(nullptr);
        netRandomSetSource(nullptr);
        netLinkStateReset();
    }
};

// ---- listening role ----------------------------------------------------

void openListening() {
    netDefaultLinkForTests().role = &netRoleListen;
    netCopyField(reinterpret_cast<uint8_t*>(netDefaultLinkForTests().devName), NET_DEV_FIELD_LEN,
                 kDevName);
    netCopyField(netDefaultLinkForTests().devPassword, NET_DEV_FIELD_LEN, kDevPassword);
}

void loginRequest() { deliver(4, CP_LOGIN_REQ, Bytes(kDevName, kDevName + sizeof kDevName)); }

// The right answer to the challenge of the latest login answer sent.
Bytes rightAnswer() {
    const std::vector<Bytes> acks = sentOfType(CP_LOGIN_ACK);
    EXPECT_FALSE(acks.empty());
    if (acks.empty()) return Bytes(NET_DIGEST_LEN);
    const Bytes& f = acks.back();
    uint8_t field[NET_DEV_FIELD_LEN];
    netCopyField(field, sizeof field, kDevPassword);
    uint8_t digest[NET_DIGEST_LEN];
    netAuthDigest(f.data() + NET_HEADER_LEN + 1, field, digest);
    return Bytes(digest, digest + NET_DIGEST_LEN);
}

// Result byte of the latest authentication answer (0 accepted).
int lastAuthResult() {
    const std::vector<Bytes> acks = sentOfType(CP_AUTH_ACK);
    if (acks.empty()) return -1;
    return acks.back().size() > NET_HEADER_LEN ? acks.back()[NET_HEADER_LEN] : -1;
}

TEST_F(LinkInterleaving, LoginRequestDuringTheTickThatEndsTheOldChallenge) {
    openListening();
    loginRequest();
    ticks(9);  // the first challenge has one second left
    tickWithMidTick(loginRequest);

    ASSERT_EQ(sentOfType(CP_LOGIN_ACK).size(), 2u);
    deliver(4, CP_AUTH_REQ, Bytes(NET_DIGEST_LEN, 0));
    EXPECT_EQ(lastAuthResult(), NET_RESULT_AUTH_FAILED) << "sixteen zero bytes are no answer";
    EXPECT_EQ(netLoggedIn(), 0);

    deliver(4, CP_AUTH_REQ, rightAnswer());
    EXPECT_EQ(lastAuthResult(), 0) << "the new challenge's answer is accepted";
    EXPECT_EQ(netLoggedIn(), 1);
}

TEST_F(LinkInterleaving, AnswerAcceptedDuringTheTickThatLosesTheLink) {
    openListening();
    loginRequest();
    deliver(4, CP_AUTH_REQ, rightAnswer());
    ASSERT_EQ(netLoggedIn(), 1);
    ticks(59);  // one second left of the link
    loginRequest();
    const Bytes answer = rightAnswer();
    tickWithMidTick([&answer] { deliver(4, CP_AUTH_REQ, answer); });

    EXPECT_EQ(lastAuthResult(), 0);
    EXPECT_EQ(netLoggedIn(), 1) << "told \"accepted\", the reader stays logged in";
    EXPECT_EQ(netDefaultLinkForTests().linkTimeout.load(), 60);
}

// ---- dialing role ------------------------------------------------------

void openDialing() {
    netDefaultLinkForTests().role = &netRoleDial;
    netDefaultLinkForTests().peerAddr = netAddrPack(NetAddr{kReader.ip, NET_READER_PORT});
    netDefaultLinkForTests().loginStep = 1;
}

void loginAnswer() { deliver(4, LOGIN_ACK, Bytes{NET_RESULT_OK}); }

TEST_F(LinkInterleaving, LoginAnswerDuringTheTickThatLosesTheLink) {
    openDialing();
    loginAnswer();
    ASSERT_EQ(netLoggedIn(), 1);
    ticks(59);
    tickWithMidTick(loginAnswer);

    EXPECT_EQ(netLoggedIn(), 1);
    EXPECT_EQ(netDefaultLinkForTests().loginStep.load(), 2);
    EXPECT_EQ(netDefaultLinkForTests().linkTimeout.load(), 60);
    const size_t before = sentOfType(LOGIN_REQ).size();
    ticks(12);
    EXPECT_EQ(sentOfType(LOGIN_REQ).size(), before) << "no login request while logged in";
}

}  // namespace
