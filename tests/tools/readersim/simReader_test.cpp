/*
 * Drives the simulated reader without sockets or real time: each test hands it datagrams and a
 * millisecond clock, then looks at the frames added to `out` and the lines logged. SimConnect
 * calls the platform and logs in before it reports, SimWait is called and checks the platform's
 * login, and SimPacer says how many reports are due at a given time. Frames are appended to `out`,
 * so a test clears it before it counts anew. The times passed in must not run backwards, since
 * repeats, timeouts and rates are measured between calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "netFrame.h"
#include "netMessages.h"
#include "simReader.h"

namespace {

const NetAddr kPlatform{0x7F000001, 8800};

std::vector<uint8_t> frame(uint8_t version, uint8_t type, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> f(payload.size() + NET_HEADER_LEN);
    netFrameBuild(f.data(), version, type, payload.data(), payload.size());
    return f;
}

std::vector<uint8_t> payloadOf(const SimOut& o) {
    const uint8_t* p = netFramePayload(o.frame.data());
    return std::vector<uint8_t>(p, p + netFramePayloadLen(o.frame.data()));
}

// The function returned by log() holds a pointer to this object, so a Lines must outlive the
// reader it is given to; the tests declare it first.
struct Lines {
    std::vector<std::string> all;
    SimLog log() {
        return [this](const std::string& s) { all.push_back(s); };
    }
};

}  // namespace

TEST(SimConnect, LogsInAnswersTheChallengeAndReports) {
    Lines lines;
    SimConfig cfg;
    cfg.tags = 5;
    cfg.rate = 100;
    SimConnect sim(cfg, kPlatform, lines.log());
    std::vector<SimOut> out;
    // The first tick sends the login request at once, without waiting for the repeat interval.
    sim.onTick(0, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(netFrameType(out[0].frame.data()), CP_LOGIN_REQ);
    EXPECT_EQ(payloadOf(out[0]), (std::vector<uint8_t>{'d', 'e', 'v', '0', '0', '1', 0}));

    // Repeated every 3 s until answered.
    out.clear();
    sim.onTick(2999, out);
    EXPECT_TRUE(out.empty());
    sim.onTick(3000, out);
    EXPECT_EQ(out.size(), 1u);

    std::vector<uint8_t> ack(NET_LOGIN_ACK_LEN);
    // Byte 0 stays zero and the challenge starts at byte 1. The filling differs from byte to byte,
    // 13, 26, 39 and so on, so a digest taken one byte off would not match.
    for (size_t i = 1; i < ack.size(); ++i) ack[i] = uint8_t(i * 13);
    out.clear();
    auto f = frame(4, CP_LOGIN_ACK, ack);
    sim.onDatagram(f.data(), f.size(), kPlatform, 3100, out);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(netFrameType(out[0].frame.data()), CP_AUTH_REQ);
    uint8_t field[32], digest[16];
    // The password enters the digest as a field of fixed size, so the test builds the same 32-byte
    // field before computing the answer it expects.
    netCopyField(field, sizeof field, "602417");
    netAuthDigest(ack.data() + 1, field, digest);
    EXPECT_EQ(payloadOf(out[0]), std::vector<uint8_t>(digest, digest + 16));

    out.clear();
    f = frame(4, CP_AUTH_ACK, std::vector<uint8_t>(NET_AUTH_ACCEPT, NET_AUTH_ACCEPT + 6));
    sim.onDatagram(f.data(), f.size(), kPlatform, 3200, out);
    EXPECT_TRUE(sim.loggedIn());

    sim.onTick(3300, out);
    ASSERT_FALSE(out.empty());
    // The heartbeat with the substation states comes before any tag report on the first tick after
    // login.
    EXPECT_EQ(netFrameType(out[0].frame.data()), CP_HEART_BEAT_REQ);
    uint8_t states[34];
    auto hb = payloadOf(out[0]);
    EXPECT_EQ(netSubstationListDecode(hb.data(), hb.size(), NET_LAYOUT_V4, states), 34u);
    for (int64_t t = 3310; t <= 4300; t += 10) sim.onTick(t, out);
    EXPECT_GE(sim.reportsSent(), 105u);  // 1.1 s at 100 per second
    EXPECT_LE(sim.reportsSent(), 111u);
    NetTagReport r{};
    auto rep = payloadOf(out.back());
    ASSERT_TRUE(netTagReportDecode(rep.data(), rep.size(), NET_LAYOUT_V4, &r));
    EXPECT_TRUE(netTagReportWanted(r));
    EXPECT_LT(r.rssi, 0);

    // No answer for long: back to logging in.
    out.clear();
    // The platform was last heard at 3200, which makes 26.8 s of silence. The single frame also
    // shows that reports stop as soon as the login is lost.
    sim.onTick(30000, out);
    EXPECT_FALSE(sim.loggedIn());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(netFrameType(out[0].frame.data()), CP_LOGIN_REQ);
}

TEST(SimConnect, UnaskedSendsOnlyReportsFromTheFirstTickAndNeverLogsIn) {
    Lines lines;
    SimConfig cfg;
    cfg.tags = 5;
    cfg.rate = 100;
    cfg.unasked = true;
    SimConnect sim(cfg, kPlatform, lines.log());
    std::vector<SimOut> out;
    // Past the silence after which a reader that logged in would log in again.
    for (int64_t t = 0; t <= 30000; t += 10) sim.onTick(t, out);
    // 30 s at 100 a second are 3000 reports, with one either way for rounding. Ticks come every 10
    // ms, so one report is due at a time.
    EXPECT_GE(sim.reportsSent(), 2999u);
    EXPECT_LE(sim.reportsSent(), 3001u);
    ASSERT_EQ(out.size(), sim.reportsSent());
    for (const SimOut& o : out) ASSERT_EQ(netFrameType(o.frame.data()), CP_TAG_REPORT);
}

TEST(SimConnect, AcknowledgesCallsAndMessagesFromThePlatformOnly) {
    Lines lines;
    SimConnect sim(SimConfig{}, kPlatform, lines.log());
    std::vector<SimOut> out;
    uint8_t call[7];
    netCallEncode(call, 3, 513, 5, 5);
    auto f = frame(4, CP_LABEL_ALARM, std::vector<uint8_t>(call, call + 7));
    sim.onDatagram(f.data(), f.size(), NetAddr{0x7F000002, 8800}, 0, out);
    EXPECT_TRUE(out.empty());
    sim.onDatagram(f.data(), f.size(), kPlatform, 0, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(netFrameType(out[0].frame.data()), CP_LABEL_ALARM_ACK);
    EXPECT_EQ(lines.all.back(), "call substation=3 tag=513 mode=5 length=5");

    uint8_t sms[NET_SMS_MAX_LEN];
    // The quote and the two bytes beyond ASCII are logged as \x22, \xB0 and \xA1, so a quote
    // inside the text cannot be taken for its end.
    size_t n = netSmsEncode(sms, 3, 513, 1000, NetLocalTime{2024, 5, 6, 7, 8, 9}, "a\"b\xB0\xA1");
    f = frame(4, CP_SMS, std::vector<uint8_t>(sms, sms + n));
    sim.onDatagram(f.data(), f.size(), kPlatform, 0, out);
    EXPECT_EQ(netFrameType(out.back().frame.data()), CP_SMS_ACK);
    EXPECT_EQ(
        lines.all.back(),
        "sms substation=3 tag=513 no=1000 time=2024-05-06 07:08:09 text=\"a\\x22b\\xB0\\xA1\"");
}

TEST(SimConnect, RefusesCallsAndMessagesWhenToldTo) {
    Lines lines;
    SimConfig cfg;
    cfg.refuseCommands = true;
    SimConnect sim(cfg, kPlatform, lines.log());
    std::vector<SimOut> out;
    uint8_t call[7];
    netCallEncode(call, 3, 513, 5, 5);
    auto f = frame(4, CP_LABEL_ALARM, std::vector<uint8_t>(call, call + 7));
    sim.onDatagram(f.data(), f.size(), kPlatform, 0, out);
    uint8_t sms[NET_SMS_MAX_LEN];
    size_t n = netSmsEncode(sms, 3, 513, 1000, NetLocalTime{2024, 5, 6, 7, 8, 9}, "a");
    f = frame(4, CP_SMS, std::vector<uint8_t>(sms, sms + n));
    sim.onDatagram(f.data(), f.size(), kPlatform, 0, out);
    // Each command gets its own rejection frame; a refusing reader does not just stay silent.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(netFrameType(out[0].frame.data()), CP_LABEL_ALARM_REJ);
    EXPECT_EQ(netFrameType(out[1].frame.data()), CP_SMS_REJ);
}

TEST(SimWait, ChecksTheLoginAndSpeaksItsVersion) {
    for (int version : {2, 4}) {
        Lines lines;
        SimConfig cfg;
        cfg.version = version;
        SimWait sim(cfg, lines.log());
        const NetAddr platform{0x7F000001, 40000};
        std::vector<SimOut> out;
        uint8_t login[33];
        netLoginReqEncode(login, "admin", "wrong");
        // The platform's login is sent as version 4 whichever version the reader speaks; the
        // reader answers in its own, which is how the two are told apart.
        auto f = frame(4, LOGIN_REQ, std::vector<uint8_t>(login, login + 33));
        sim.onDatagram(f.data(), f.size(), platform, 0, out);
        ASSERT_EQ(out.size(), 1u);
        // The one-byte result is 1 for a wrong password and 0 for a good login. After a refusal
        // the reader still counts as not dialled.
        EXPECT_EQ(payloadOf(out[0]), std::vector<uint8_t>{1});
        EXPECT_FALSE(sim.dialled());

        out.clear();
        netLoginReqEncode(login, "admin", "602417");
        f = frame(4, LOGIN_REQ, std::vector<uint8_t>(login, login + 33));
        sim.onDatagram(f.data(), f.size(), platform, 0, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(netFrameVersion(out[0].frame.data()), version);
        EXPECT_EQ(payloadOf(out[0]), std::vector<uint8_t>{0});
        EXPECT_TRUE(sim.dialled());

        out.clear();
        sim.onTick(1, out);
        sim.onTick(1000, out);
        bool sawLinkReq = false;
        for (const SimOut& o : out) {
            uint8_t type = netFrameType(o.frame.data());
            sawLinkReq |= type == LINK_REQ;
            if (type != TAG_REPORT) continue;
            auto p = payloadOf(o);
            NetTagReport r{};
            EXPECT_TRUE(netTagReportDecode(p.data(), p.size(),
                                           version >= 4 ? NET_LAYOUT_V4 : NET_LAYOUT_V2, &r));
            EXPECT_LE(r.substation, 33);
        }
        // Only a version 4 reader sends link requests of its own. The older one answers the
        // platform's heartbeats instead, as checked next.
        EXPECT_EQ(sawLinkReq, version >= 4);

        if (version < 4) {
            out.clear();
            f = frame(2, HEART_BEAT_REQ, {});
            sim.onDatagram(f.data(), f.size(), platform, 2000, out);
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(netFrameType(out[0].frame.data()), HEART_BEAT_ACK);
        }
        out.clear();
        // By now the platform has been silent for 70 s, or for 68 s after the heartbeat at 2000 in
        // the version 2 run, and the reader gives up the link.
        sim.onTick(70000, out);
        EXPECT_FALSE(sim.dialled());
    }
}

TEST(SimPacer, KeepsTheRateWithoutBursts) {
    SimPacer pacer;
    int total = 0;
    // The last step is at 7 * 1429 = 10003 ms, and 10.003 s at 2000 a second make 20006. Each step
    // yields about 14, so lost fractions would add up to a visible shortfall.
    for (int64_t t = 0; t <= 10003; t += 7) total += pacer.due(t, 2000);
    EXPECT_NEAR(total, 20006, 2);
    // A stall of ten seconds does not release ten seconds of reports.
    EXPECT_LE(pacer.due(20000, 2000), 201);

    // A tighter bound for a platform whose receive buffer holds less.
    SimPacer tight;
    // 10 ms at 20000 a second are 200 reports, so after the one-second gap below 201 are released
    // and not 20000. The first call only starts the clock and gives 0; the 5 ms after the gap give
    // the usual 100.
    tight.catchUpMs = 10;
    EXPECT_EQ(tight.due(0, 20000), 0);
    EXPECT_EQ(tight.due(1000, 20000), 201);
    EXPECT_EQ(tight.due(1005, 20000), 100) << "the rate itself is kept";
}
