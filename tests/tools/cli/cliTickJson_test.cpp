/*
 * Holds cliTickLine, which writes a tick's JSON line into a caller's string, to the exact text
 * that dumping nlohmann objects gives. dumped builds that reference from cliRowJson and
 * eventStamped; one test compares both with a literal line, and a RapidCheck property, when built
 * in, compares them on generated ticks. A separate test covers the notice about a receive buffer
 * smaller than asked.
 */
#include <gtest/gtest.h>

#include "cliTexts.h"
#include "cliTickJson.h"
#include "eventLog.h"

namespace {

// What the tick line stands for, built as objects the way the other event
// lines are.
std::string dumped(const CliTick& t, const std::vector<TagRow>& rows) {
    // Starts as an array so that a tick without rows dumps [] and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const TagRow& r : rows) list.push_back(cliRowJson(r));
    // The order of the entries here does not matter: nlohmann::json objects sort their keys, which
    // is why the expected line runs event, kernelDrops, loggedIn, offline, rows, time, total. Both
    // arms of the kernelDrops choice are json so that they share one type.
    return eventStamped({{"event", "tick"},
                         {"kernelDrops", t.kernelDrops < 0 ? nlohmann::json(nullptr)
                                                           : nlohmann::json(t.kernelDrops)},
                         {"loggedIn", t.loggedIn},
                         {"total", t.total},
                         {"offline", t.offline},
                         {"rows", list}},
                        t.time)
        .dump();
}

}  // namespace

TEST(CliTickJson, WritesTheLineTheObjectsDump) {
    TagRow live{};
    live.index = 0;
    live.substation = 3;
    // Above the signed 32-bit range, so a writer that treats the tag as signed would print a
    // negative number.
    live.tagId = 4000000000u;
    live.state = 0x41;  // two extra bytes, low battery
    live.extra[0] = 0xAB;
    live.extra[1] = 0x05;
    live.maxRssi = -47;
    live.distanceCm = 312;
    live.activeCount = 2147483647;
    live.firstSeen = TagTime{2026, 12, 16, 20, 1, 2, 480};
    live.lastSeen = TagTime{2026, 12, 16, 20, 1, 9, 480};
    TagRow expired{};
    expired.index = 1;
    expired.tagId = 7;
    expired.maxRssi = -90;
    // This value, not a flag, marks a row as expired. The line then gives maxRssi as null although
    // -90 is set above.
    expired.distanceCm = TAG_DISTANCE_EXPIRED;
    // An offset of -150 minutes must come out as -02:30, with the sign once and the minutes
    // positive. lastSeen stays all zero and is written as an empty string.
    expired.firstSeen = TagTime{2026, 1, 2, 3, 4, 5, -150};
    // The drop count is past 32 signed bits, which needs the 64-bit field.
    const CliTick tick{true, 2, 1, TagTime{2026, 12, 16, 20, 1, 10, 480}, 4294967295};
    // Old content shows that cliTickLine replaces the string and does not append to it, so one
    // string can serve tick after tick.
    std::string line = "left from the last tick";
    cliTickLine(line, tick, {live, expired});
    EXPECT_EQ(line,
              "{\"event\":\"tick\",\"kernelDrops\":4294967295,\"loggedIn\":true,"
              "\"offline\":1,\"rows\":["
              "{\"activeCount\":2147483647,\"distanceCm\":312,\"expired\":false,\"extra\":\"ab "
              "05\",\"firstSeen\":\"2026-12-16T20:01:02+08:00\",\"index\":0,\"lastSeen\":\"2026-"
              "12-16T20:01:09+08:00\",\"maxRssi\":-47,\"state\":65,\"substation\":3,\"tagId\":"
              "4000000000},"
              "{\"activeCount\":0,\"distanceCm\":65535,\"expired\":true,\"extra\":\"\","
              "\"firstSeen\":\"2026-01-02T03:04:05-02:30\",\"index\":1,\"lastSeen\":\"\","
              "\"maxRssi\":null,\"state\":0,\"substation\":0,\"tagId\":7}"
              "],\"time\":\"2026-12-16T20:01:10+08:00\",\"total\":2}");
    EXPECT_EQ(line, dumped(tick, {live, expired}));

    // Where the platform cannot tell, null.
    const CliTick empty{false, 0, 0, TagTime{}, -1};
    cliTickLine(line, empty, {});
    EXPECT_EQ(line, dumped(empty, {}));
    EXPECT_NE(line.find("\"kernelDrops\":null,"), std::string::npos);
    // Zero drops is a known count and is written as 0; a negative count gives null.
    const CliTick none{false, 0, 0, TagTime{}, 0};
    cliTickLine(line, none, {});
    EXPECT_EQ(line, dumped(none, {}));
}

TEST(CliTexts, ASmallerReceiveBufferThanAskedIsToldWithTheSysctl) {
    const struct {
        int asked, granted;
        // 0x80000 is 524288 bytes. A grant of 212992 falls short and is told; an equal or doubled
        // grant gives an empty notice.
        bool told;
    } cases[] = {{0x80000, 212992, true}, {0x80000, 0x80000, false}, {0x80000, 0x100000, false}};
    for (const auto& c : cases) {
        const std::string notice = cliRecvBufferNotice(c.asked, c.granted);
        EXPECT_EQ(!notice.empty(), c.told) << c.granted;
        if (!c.told) continue;
        EXPECT_NE(notice.find("212992"), std::string::npos) << notice;
        // The advised limit is the size asked for, in decimal, not the size granted.
        EXPECT_NE(notice.find("sysctl -w net.core.rmem_max=524288"), std::string::npos) << notice;
    }
}

#ifdef HARLOWEN_RAPIDCHECK
#include <rapidcheck/gtest.h>

namespace rc {
template <>
struct Arbitrary<TagTime> {
    static Gen<TagTime> arbitrary() {
        // No field is limited to real dates, so months such as 0 or odd offsets occur as well, and
        // both writers must treat them alike.
        return gen::build<TagTime>(gen::set(&TagTime::year), gen::set(&TagTime::month),
                                   gen::set(&TagTime::day), gen::set(&TagTime::hour),
                                   gen::set(&TagTime::minute), gen::set(&TagTime::second),
                                   gen::set(&TagTime::utcOffsetMinutes));
    }
};
template <>
struct Arbitrary<TagRow> {
    static Gen<TagRow> arbitrary() {
        // The first of the bytes becomes the state and the other TAG_EXTRA_MAX fill extra, so the
        // array's size must stay one more than that field's.
        return gen::map(gen::tuple(gen::arbitrary<std::array<int32_t, 6>>(),
                                   gen::arbitrary<std::array<uint8_t, 1 + TAG_EXTRA_MAX>>(),
                                   gen::arbitrary<bool>(), gen::arbitrary<TagTime>(),
                                   gen::arbitrary<TagTime>()),
                        [](const auto& t) {
                            const auto& [n, bytes, expired, first, last] = t;
                            TagRow r{};
                            r.index = n[0];
                            r.substation = n[1];
                            // Negative draws wrap to tags of 2147483648 and above, which covers
                            // the upper half of the range.
                            r.tagId = uint32_t(n[2]);
                            r.maxRssi = n[3];
                            // The separate bool makes expired rows common; a free integer would
                            // seldom hit the one value that marks them.
                            r.distanceCm = expired ? TAG_DISTANCE_EXPIRED : n[4];
                            r.activeCount = n[5];
                            r.state = bytes[0];
                            std::copy(bytes.begin() + 1, bytes.end(), r.extra);
                            r.firstSeen = first;
                            r.lastSeen = last;
                            return r;
                        });
    }
};
}  // namespace rc

RC_GTEST_PROP(CliTickJson, LineIsWhatTheObjectsDump,
              (bool loggedIn, int32_t total, int32_t offline, TagTime time, int64_t drops,
               std::vector<TagRow> rows)) {
    // drops may be negative, so the null form of kernelDrops is covered along with the numbers.
    const CliTick tick{loggedIn, total, offline, time, drops};
    std::string line;
    cliTickLine(line, tick, rows);
    RC_ASSERT(line == dumped(tick, rows));
}
#endif
