#include "simReplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netFrame.h"
#include "netMessages.h"
#include "pcapFormat.h"

#ifdef HARLOWEN_PROPERTIES
#include <rapidcheck/gtest.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTool = 0x0A000001;    // 10.0.0.1
constexpr uint32_t kReader = 0x0A0000C3;  // 10.0.0.195

Bytes frame(uint8_t version, uint8_t type, const Bytes& payload) {
    Bytes f(payload.size() + NET_HEADER_LEN);
    netFrameBuild(f.data(), version, type, payload.data(), payload.size());
    return f;
}

// The defaults give the report of a listening version-4 reader; the dialling tests pass version 2
// and TAG_REPORT along with the V2 layout.
Bytes report(size_t layout, uint32_t tagId, uint8_t version = 4, uint8_t type = CP_TAG_REPORT) {
    uint8_t p[NET_LAYOUT_V4 + 14];
    const uint8_t extra[7] = {};
    const size_t n = netTagReportEncode(p, layout, tagId, 1, 0, extra, -40);
    return frame(version, type, Bytes(p, p + n));
}

// Times are absolute here, in microseconds; the plan makes them relative.
struct Record {
    int64_t timeUs;
    Bytes data;  // the whole link-layer record
};

// A record of an IPv4/UDP datagram.
Record udp(int64_t timeUs, uint32_t src, uint16_t srcPort, uint32_t dst, uint16_t dstPort,
           const Bytes& payload) {
    return {timeUs, pcapIpv4Udp(src, srcPort, dst, dstPort, payload.data(), payload.size())};
}

// The link type stands once in the file header, so every record of one capture must begin with the
// same kind of link-layer header.
Bytes capture(uint32_t linkType, const std::vector<Record>& records) {
    Bytes file = pcapFileHeader(linkType);
    for (const Record& r : records) {
        Bytes rec = pcapRecord(r.timeUs, r.data.data(), r.data.size());
        file.insert(file.end(), rec.begin(), rec.end());
    }
    return file;
}

bool plan(const Bytes& file, SimReplayPlan* p, std::string* error) {
    return simReplayPlan(file.data(), file.size(), p, error);
}

const int64_t kT0 = 1700000000000000;  // µs since 1970

// Tool at 10.0.0.1:8800, reader at 10.0.0.195:5000: the reader's login,
// reports and heartbeats among the tool's answers and things that are no
// link frames of the reader.
std::vector<Record> listeningLink() {
    // Each unwanted report has a tag id of its own, 7 to 10, so a frame wrongly let through can be
    // told from the wanted 1001 and 1002.
    Bytes badCrc = report(NET_LAYOUT_V4, 7);
    badCrc[7] ^= 1;
    Bytes badMagic = report(NET_LAYOUT_V4, 8);
    badMagic[0] = 'X';
    Record tcp = udp(kT0 + 1100000, kReader, 5000, kTool, 8800, report(NET_LAYOUT_V4, 9));
    // The records are raw IPv4, so the data starts with the IP header and byte 9 is its protocol
    // field. Ports and payload stay those of a good report, which leaves the protocol as the
    // reason to skip it.
    tcp.data[9] = 6;  // protocol: TCP
    return {
        udp(kT0, kReader, 5000, kTool, 8800, frame(4, CP_LOGIN_REQ, {'d', 'e', 'v', 0})),
        udp(kT0 + 10000, kTool, 8800, kReader, 5000, frame(4, CP_LOGIN_ACK, Bytes(17))),
        udp(kT0 + 20000, kReader, 5000, kTool, 8800, frame(4, CP_AUTH_REQ, Bytes(16))),
        udp(kT0 + 30000, kTool, 8800, kReader, 5000, frame(4, CP_AUTH_ACK, Bytes(6))),
        udp(kT0 + 1000000, kReader, 5000, kTool, 8800, report(NET_LAYOUT_V4, 1001)),
        udp(kT0 + 1010000, kReader, 5000, kTool, 8800, badCrc),
        udp(kT0 + 1020000, kReader, 5000, kTool, 8800, badMagic),
        tcp,
        // The same report type to somewhere else than the tool.
        udp(kT0 + 1200000, kReader, 5000, 0x0A000009, 8800, report(NET_LAYOUT_V4, 10)),
        udp(kT0 + 1500000, kReader, 5000, kTool, 8800, frame(4, CP_HEART_BEAT_REQ, Bytes(39))),
        udp(kT0 + 1510000, kTool, 8800, kReader, 5000, frame(4, CP_HEART_BEAT_ACK, {})),
        udp(kT0 + 1600000, kTool, 8800, kReader, 5000, frame(4, CP_LABEL_ALARM, Bytes(7))),
        udp(kT0 + 1610000, kReader, 5000, kTool, 8800, frame(4, CP_LABEL_ALARM_ACK, {})),
        udp(kT0 + 2250000, kReader, 5000, kTool, 8800, report(NET_LAYOUT_V4, 1002)),
    };
}

Bytes reportOf(uint32_t tagId, uint8_t substation, uint8_t state, uint8_t version = 4,
               uint8_t type = CP_TAG_REPORT, size_t layout = NET_LAYOUT_V4) {
    uint8_t p[NET_LAYOUT_V4 + 14];
    const uint8_t extra[7] = {};
    return frame(version, type,
                 Bytes(p, p + netTagReportEncode(p, layout, tagId, substation, state, extra, -40)));
}

}  // namespace

// What the tool did not take is not sent again: frames from an address that
// was not the logged-in reader, before any login, and reports its checks
// drop. The reader's address comes from the login the tool accepted.
TEST(SimReplayPlan, LeavesOutWhatTheToolDropped) {
    constexpr uint32_t kOther = 0x0A0000C4;
    const Bytes accept = frame(4, CP_AUTH_ACK, Bytes(NET_AUTH_ACCEPT, NET_AUTH_ACCEPT + 6));
    const Bytes beat = frame(4, CP_HEART_BEAT_REQ, Bytes(39));
    auto in = [](int64_t ms, const Bytes& f, uint32_t ip = kReader, uint16_t port = 5000) {
        return udp(kT0 + ms * 1000, ip, port, kTool, 8800, f);
    };
    auto out = [](int64_t ms, const Bytes& f, uint32_t ip = kReader) {
        return udp(kT0 + ms * 1000, kTool, 8800, ip, 5000, f);
    };
    const std::vector<Record> listening = {
        in(0, reportOf(1, 1, 0)),  // before any login
        in(10, beat),
        out(20, frame(4, CP_AUTH_ACK, {NET_RESULT_AUTH_FAILED})),  // a login refused
        in(30, reportOf(2, 1, 0)),
        out(40, accept),
        in(50, reportOf(3, 1, 0)),
        in(60, reportOf(4, 1, 0), kReader, 5001),  // the reader from a new port
        in(70, reportOf(5, 1, 0), kOther),
        in(80, beat, kOther),
        in(90, reportOf(6, 34, 0)),
        in(100, reportOf(7, 1, NET_TAG_STATE_DROP)),
        in(110, frame(4, CP_TAG_REPORT, {0, 0, 0, 0, 3, 0, 0})),
        in(120, beat),
        out(130, accept, kOther),  // another reader logged in
        in(140, reportOf(8, 1, 0)),
        in(150, reportOf(9, 1, 0), kOther),
    };
    SimReplayPlan p;
    std::string error;
    ASSERT_TRUE(plan(capture(PCAP_LINKTYPE_IPV4, listening), &p, &error)) << error;
    std::vector<Bytes> sent;
    for (const SimReplayFrame& f : p.frames) sent.push_back(f.frame);
    EXPECT_EQ(sent,
              (std::vector<Bytes>{reportOf(3, 1, 0), reportOf(4, 1, 0), beat, reportOf(9, 1, 0)}));
    EXPECT_EQ(p.tagReports, 3u);

    auto dialIn = [](int64_t ms, const Bytes& f) {
        return udp(kT0 + ms * 1000, kReader, 4099, kTool, 50000, f);
    };
    auto dialReport = [](uint32_t tagId, uint8_t substation) {
        return reportOf(tagId, substation, 0, 2, TAG_REPORT, NET_LAYOUT_V2);
    };
    const std::vector<Record> dialing = {
        udp(kT0, kTool, 50000, kReader, 4099, frame(4, LOGIN_REQ, Bytes(33))),
        dialIn(10, dialReport(1, 1)),  // before the login was answered
        dialIn(20, frame(2, LOGIN_ACK, {1})),
        dialIn(30, dialReport(2, 1)),
        dialIn(40, frame(2, LOGIN_ACK, {0})),
        dialIn(50, dialReport(3, 1)),
        dialIn(60, dialReport(4, 34)),
    };
    ASSERT_TRUE(plan(capture(PCAP_LINKTYPE_IPV4, dialing), &p, &error)) << error;
    ASSERT_EQ(p.frames.size(), 1u);
    EXPECT_EQ(p.frames[0].frame, dialReport(3, 1));
    EXPECT_EQ(p.tagReports, 1u);
}

TEST(SimReplayPlan, PicksTheReadersReportsAndHeartbeatsAtTheirTimes) {
    Bytes file = capture(PCAP_LINKTYPE_IPV4, listeningLink());
    // A last record cut short.
    Bytes last = pcapRecord(kT0 + 3000000, Bytes(60).data(), 60);
    // A pcap record has a 16-byte header, so 40 bytes leave the header and 24 of the 60 bytes it
    // announces. The plan must still be made from the complete records before it.
    file.insert(file.end(), last.begin(), last.begin() + 40);
    SimReplayPlan p;
    std::string error;
    ASSERT_TRUE(plan(file, &p, &error)) << error;
    EXPECT_EQ(p.role, SimReplayRole::Listening);
    EXPECT_EQ(p.tagReports, 2u);
    // Time 0 is the first report, one second after kT0, and not the login that opens the capture.
    // The heartbeat at 1.5 s is therefore at 500000 and the last report, at 2.25 s, at 1250000.
    struct Want {
        int64_t atUs;
        Bytes frame;
    } want[] = {
        {0, report(NET_LAYOUT_V4, 1001)},
        {500000, frame(4, CP_HEART_BEAT_REQ, Bytes(39))},
        {1250000, report(NET_LAYOUT_V4, 1002)},
    };
    ASSERT_EQ(p.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p.frames[i].atUs, want[i].atUs) << i;
        EXPECT_EQ(p.frames[i].use, SimReplayUse::Send) << i;
        EXPECT_EQ(p.frames[i].frame, want[i].frame) << i;
    }
}

// A version-2 reader dialled at 4099: its reports (in the version-2 layout)
// are sent, also after the tool came back from a new port, its heartbeat
// answers kept to answer with, and the version comes from its login answer. The same link read from
// an Ethernet and a Linux cooked capture gives the same plan.
TEST(SimReplayPlan, DialingCaptureGivesTheReadersVersionAndAnswers) {
    const Bytes answer = frame(2, HEART_BEAT_ACK, {2, 0, 1});
    // The first frame kept is the report at 400000, so the answer at 905000 lands at 505000 and
    // the report at 2400000 at 2000000. Tag 79 comes from the next address and must not be
    // counted, although port and layout match.
    const std::vector<Record> link = {
        udp(kT0, kTool, 50000, kReader, 4099, frame(4, LOGIN_REQ, Bytes(33))),
        udp(kT0 + 5000, kReader, 4099, kTool, 50000, frame(2, LOGIN_ACK, {0})),
        udp(kT0 + 400000, kReader, 4099, kTool, 50000, report(NET_LAYOUT_V2, 77, 2, TAG_REPORT)),
        udp(kT0 + 900000, kTool, 50000, kReader, 4099, frame(2, HEART_BEAT_REQ, {})),
        udp(kT0 + 905000, kReader, 4099, kTool, 50000, answer),
        // The tool back from a new port; a report of another reader.
        udp(kT0 + 2000000, kTool, 50001, kReader, 4099, frame(4, LOGIN_REQ, Bytes(33))),
        udp(kT0 + 2400000, kReader, 4099, kTool, 50001, report(NET_LAYOUT_V2, 78, 2, TAG_REPORT)),
        udp(kT0 + 2500000, kReader + 1, 4099, kTool, 50001,
            report(NET_LAYOUT_V2, 79, 2, TAG_REPORT)),
    };
    // The four headers are none at all, Ethernet, Ethernet with a VLAN tag, and Linux cooked. Each
    // of the last three ends in 08 00, the EtherType of IPv4, at a different offset: 12, 16 and
    // 14.
    struct Case {
        uint32_t linkType;
        Bytes before;  // link-layer header
    } cases[] = {
        {PCAP_LINKTYPE_IPV4, {}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x08, 0x00}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x81, 0x00, 0, 5, 0x08, 0x00}},
        {113, {0, 0, 0, 1, 0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 0x08, 0x00}},
    };
    for (const Case& c : cases) {
        // The header sizes 0, 14, 18 and 16 all differ, so the size alone names the failing case.
        SCOPED_TRACE(c.before.size());
        std::vector<Record> records = link;
        // The header goes in before capture() builds the records, so that the lengths written to
        // the file include it.
        for (Record& r : records) r.data.insert(r.data.begin(), c.before.begin(), c.before.end());
        SimReplayPlan p;
        std::string error;
        ASSERT_TRUE(plan(capture(c.linkType, records), &p, &error)) << error;
        EXPECT_EQ(p.role, SimReplayRole::Dialing);
        EXPECT_EQ(p.version, 2);
        ASSERT_EQ(p.frames.size(), 3u);
        EXPECT_EQ(p.frames[0].use, SimReplayUse::Send);
        EXPECT_EQ(p.frames[0].frame, report(NET_LAYOUT_V2, 77, 2, TAG_REPORT));
        // The heartbeat answer keeps its place and its time among the reports; its use is what
        // tells the replay to hold it back until a request comes.
        EXPECT_EQ(p.frames[1].use, SimReplayUse::Answer);
        EXPECT_EQ(p.frames[1].atUs, 505000);
        EXPECT_EQ(p.frames[1].frame, answer);
        EXPECT_EQ(p.frames[2].atUs, 2000000);
        EXPECT_EQ(p.frames[2].frame, report(NET_LAYOUT_V2, 78, 2, TAG_REPORT));
        EXPECT_EQ(p.tagReports, 2u);
    }
}

TEST(SimReplayPlan, RefusesWhatCannotBeReplayed) {
    const Bytes header = pcapFileHeader(PCAP_LINKTYPE_IPV4);
    const Bytes loginOnly = capture(
        PCAP_LINKTYPE_IPV4, {udp(kT0, kReader, 5000, kTool, 8800, frame(4, CP_LOGIN_REQ, {0}))});
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'r', 'e', 'a', 'd', 'e', 'r', '\n'}},
        {"header cut short", Bytes(header.begin(), header.begin() + 20)},
        {"serial link",
         capture(PCAP_LINKTYPE_USER0, {{kT0, pcapSerialRecordData(true, 0, nullptr, 0)}})},
        {"no records", capture(PCAP_LINKTYPE_IPV4, {})},
        {"a login only", loginOnly},
    };
    for (const Case& c : cases) {
        SimReplayPlan p;
        std::string error;
        EXPECT_FALSE(plan(c.file, &p, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

#ifdef HARLOWEN_PROPERTIES
// Whatever the tool sent in between, the plan holds exactly the reader's
// reports, in order, at their times since the first.
RC_GTEST_PROP(SimReplayPlan, HoldsEveryReportAtItsTime,
              (const std::vector<std::pair<uint32_t, bool>>& items)) {
    RC_PRE(!items.empty());
    // The reader logged in before the capture's reports.
    std::vector<Record> records = {
        udp(kT0 - 1, kTool, 8800, kReader, 5000,
            frame(4, CP_AUTH_ACK, Bytes(NET_AUTH_ACCEPT, NET_AUTH_ACCEPT + 6)))};
    std::vector<std::pair<int64_t, Bytes>> reports;
    int64_t t = kT0;
    for (const auto& [gap, fromTool] : items) {
        t += gap % 5000000;
        if (fromTool) {
            records.push_back(udp(t, kTool, 8800, kReader, 5000, frame(4, CP_HEART_BEAT_ACK, {})));
        } else {
            Bytes r = report(NET_LAYOUT_V4, gap);
            reports.push_back({t, r});
            records.push_back(udp(t, kReader, 5000, kTool, 8800, r));
        }
    }
    RC_PRE(!reports.empty());
    SimReplayPlan p;
    std::string error;
    RC_ASSERT(plan(capture(PCAP_LINKTYPE_IPV4, records), &p, &error));
    RC_ASSERT(p.frames.size() == reports.size());
    for (size_t i = 0; i < reports.size(); ++i) {
        RC_ASSERT(p.frames[i].atUs == reports[i].first - reports[0].first);
        RC_ASSERT(p.frames[i].frame == reports[i].second);
    }
}
#endif

namespace {

// The payload byte only fills the frame, and it wraps: 1000000 µs gives 1000, stored as 232. The
// clock tests look at times and counts alone.
std::vector<SimReplayFrame> framesAt(const std::vector<int64_t>& atUs) {
    std::vector<SimReplayFrame> frames;
    for (int64_t at : atUs) frames.push_back({at, SimReplayUse::Send, Bytes{uint8_t(at / 1000)}});
    return frames;
}

// When each frame comes out, ticking every 5 ms from 1000 ms to untilMs.
std::vector<int64_t> dueTimes(SimReplayClock& clock, int64_t untilMs) {
    std::vector<int64_t> times;
    std::vector<const SimReplayFrame*> due;
    // Capture time runs from here. Starting at 1000 instead of 0 shows that the clock counts from
    // the resume and not from the caller's zero.
    clock.resume(1000);
    for (int64_t now = 1000; now <= untilMs; now += 5) {
        due.clear();
        clock.due(now, due);
        // One entry for each frame, so two frames falling due in the same tick give the same time
        // twice.
        for (size_t i = 0; i < due.size(); ++i) times.push_back(now - 1000);
    }
    return times;
}

}  // namespace

TEST(SimReplayClock, KeepsTheCapturedPaceSpeededUpAndInRounds) {
    const auto frames = framesAt({0, 100000, 1000000});
    SimReplayClock once(frames, 1, false);
    EXPECT_EQ(dueTimes(once, 3000), (std::vector<int64_t>{0, 100, 1000}));
    EXPECT_TRUE(once.finished());

    SimReplayClock fast(frames, 4, false);
    // At speed 4 the 100 ms become 25 and the 1000 ms become 250, both multiples of the 5 ms tick,
    // so no rounding hides in the expected times.
    EXPECT_EQ(dueTimes(fast, 3000), (std::vector<int64_t>{0, 25, 250}));

    // The next round a second of capture time after the last frame.
    SimReplayClock rounds(frames, 4, true);
    // A round lasts 1000 ms to the last frame plus the 1000 ms gap, 2000 ms of capture time or 500
    // ms at speed 4. The second round thus starts at 500 and the third at 1000, the last tick
    // made.
    EXPECT_EQ(dueTimes(rounds, 2000), (std::vector<int64_t>{0, 25, 250, 500, 525, 750, 1000}));
    EXPECT_FALSE(rounds.finished());
}

TEST(SimReplayClock, APauseHoldsTheCaptureTimeAndAStallIsNotAFlood) {
    const auto frames = framesAt({0, 100000, 200000, 5000000});
    SimReplayClock clock(frames, 1, false);
    std::vector<const SimReplayFrame*> due;
    clock.resume(0);
    // The calls need not be regular: one call at 150 hands over both frames that fell due by then,
    // at 0 and 100.
    clock.due(150, due);
    EXPECT_EQ(due.size(), 2u);
    // Paused from 150 to 10000 ms (logged out): the capture time stood still.
    clock.resume(10000);
    due.clear();
    // Capture time stood at 150 and goes on from there, so it is 190 at 10040 and reaches the
    // third frame's 200 at 10050.
    clock.due(10040, due);
    EXPECT_TRUE(due.empty());
    clock.due(10050, due);
    EXPECT_EQ(due.size(), 1u);
    // A 20 s stall of the caller catches up one second only.
    due.clear();
    // The capture time moves from 200 to 1200 only, short of the frame at 5000. Without the limit
    // it would be at 20200 and the frame would come out.
    clock.due(30050, due);
    EXPECT_TRUE(due.empty());
}
