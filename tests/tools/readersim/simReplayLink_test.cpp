/*
 * Drives a SimReplayLink without sockets or a real clock: the tests pass the time in milliseconds
 * to onTick and onDatagram and read the outgoing frames from a vector. The test plays the other
 * end of the link itself, building the platform's or the dialer's frames and handing them in as
 * datagrams. Ticks before the login show what the link does while it is not logged in, ticks after
 * it show the captured frames at their pace. The times of the ticks are the only clock, so they
 * must go forward within a test.
 */
#include "simReplayLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netFrame.h"
#include "netMessages.h"

namespace {

using Bytes = std::vector<uint8_t>;

const NetAddr kPlatform{0x7F000001, 8800};
const NetAddr kDialer{0x7F000001, 50000};

Bytes frame(uint8_t version, uint8_t type, const Bytes& payload) {
    Bytes f(payload.size() + NET_HEADER_LEN);
    netFrameBuild(f.data(), version, type, payload.data(), payload.size());
    return f;
}

// The encoder returns how many bytes the chosen layout took, and only those become the payload, so
// one buffer serves the V2 and the V4 reports.
Bytes report(size_t layout, uint8_t version, uint8_t type, uint32_t tagId) {
    uint8_t p[NET_LAYOUT_V4 + 14];
    const uint8_t extra[7] = {};
    const size_t n = netTagReportEncode(p, layout, tagId, 2, 0, extra, -33);
    return frame(version, type, Bytes(p, p + n));
}

struct Sent {
    int64_t atMs;
    NetAddr to;
    Bytes frame;
};

// Ticks every 10 ms over [fromMs, toMs], noting what goes out when.
std::vector<Sent> tick(SimReplayLink& link, int64_t fromMs, int64_t toMs) {
    std::vector<Sent> sent;
    std::vector<SimOut> out;
    for (int64_t t = fromMs; t <= toMs; t += 10) {
        link.onTick(t, out);
        for (const SimOut& o : out) sent.push_back({t, o.to, o.frame});
        // Emptied after each tick, so that a frame noted at one time is not noted again at the
        // next.
        out.clear();
    }
    return sent;
}

SimLog quiet() {
    return [](const std::string&) {};
}

}  // namespace

// Logs in with its own name and password; only then the captured frames go
// out, unchanged, at twice their pace, and nothing of its own between them.
TEST(SimReplayLink, ListeningCaptureIsSentAfterItsOwnLogin) {
    SimReplayPlan plan;
    plan.role = SimReplayRole::Listening;
    plan.frames = {{0, SimReplayUse::Send, report(NET_LAYOUT_V4, 4, CP_TAG_REPORT, 1001)},
                   {100000, SimReplayUse::Send, frame(4, CP_HEART_BEAT_REQ, Bytes(39, 0))},
                   {300000, SimReplayUse::Send, report(NET_LAYOUT_V4, 4, CP_TAG_REPORT, 1002)}};
    SimConfig cfg;
    cfg.name = "site7";
    SimReplayLink link(plan, cfg, kPlatform, {2, false}, quiet());

    // Fifty-one ticks and still one frame: the login is not repeated within these 500 ms, and no
    // captured frame slips out before the platform has answered.
    std::vector<Sent> sent = tick(link, 0, 500);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(netFrameType(sent[0].frame.data()), CP_LOGIN_REQ);
    // The login payload is the configured name with a closing zero byte, so "site7" makes six
    // bytes.
    EXPECT_EQ(Bytes(sent[0].frame.begin() + NET_HEADER_LEN, sent[0].frame.end()),
              (Bytes{'s', 'i', 't', 'e', '7', 0}));

    std::vector<SimOut> out;
    const Bytes ack = frame(4, CP_LOGIN_ACK, Bytes(NET_LOGIN_ACK_LEN, 0));
    link.onDatagram(ack.data(), ack.size(), kPlatform, 600, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(netFrameType(out[0].frame.data()), CP_AUTH_REQ);
    const Bytes accepted = frame(4, CP_AUTH_ACK, Bytes(NET_AUTH_ACCEPT, NET_AUTH_ACCEPT + 6));
    link.onDatagram(accepted.data(), accepted.size(), kPlatform, 700, out);

    sent = tick(link, 1000, 9000);
    ASSERT_EQ(sent.size(), 3u);
    // Capture times 0, 100 and 300 ms at speed 2 become 0, 50 and 150 ms. They count from the
    // first tick after the acceptance, 1000, and not from the acceptance at 700.
    const int64_t wantMs[] = {1000, 1050, 1150};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].atMs, wantMs[i]) << i;
        EXPECT_EQ(sent[i].to.ip, kPlatform.ip);
        EXPECT_EQ(sent[i].to.port, kPlatform.port);
        EXPECT_EQ(sent[i].frame, plan.frames[i].frame) << i;
    }
    // Three frames went out, but the heartbeat does not count as a report.
    EXPECT_EQ(link.reportsSent(), 2u);
    EXPECT_TRUE(link.finished());
}

// Waits to be dialled, answers the login with the captured reader's
// version, heartbeat requests with the captured answer, then reports.
TEST(SimReplayLink, DialingCaptureWaitsAndAnswersAsTheCapturedReader) {
    const Bytes answer = frame(2, HEART_BEAT_ACK, {3, 0, 1, 0});
    SimReplayPlan plan;
    plan.role = SimReplayRole::Dialing;
    plan.version = 2;
    plan.frames = {{0, SimReplayUse::Answer, answer},
                   {100000, SimReplayUse::Send, report(NET_LAYOUT_V2, 2, TAG_REPORT, 55)}};
    SimReplayLink link(plan, SimConfig{}, NetAddr{}, {1, false}, quiet());
    EXPECT_TRUE(tick(link, 0, 500).empty());

    uint8_t login[NET_LOGIN_REQ_LEN];
    netLoginReqEncode(login, "admin", "602417");
    // The request carries version 4 and the answer below version 2: the version is taken from the
    // plan, not copied from the request.
    const Bytes req = frame(4, LOGIN_REQ, Bytes(login, login + sizeof login));
    std::vector<SimOut> out;
    link.onDatagram(req.data(), req.size(), kDialer, 600, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame, frame(2, LOGIN_ACK, {NET_RESULT_OK}));

    out.clear();
    const Bytes heartbeat = frame(2, HEART_BEAT_REQ, {});
    link.onDatagram(heartbeat.data(), heartbeat.size(), kDialer, 650, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frame, answer);
    EXPECT_EQ(out[0].to.port, kDialer.port);

    std::vector<Sent> sent = tick(link, 700, 1500);
    ASSERT_EQ(sent.size(), 1u);
    // The clock starts at the first tick after the login, 700, so the report captured at 100 ms
    // leaves at 800. The Answer frame at time 0 is not sent by the clock.
    EXPECT_EQ(sent[0].atMs, 800);
    EXPECT_EQ(sent[0].to.port, kDialer.port);
    EXPECT_EQ(sent[0].frame, plan.frames[1].frame);
}
