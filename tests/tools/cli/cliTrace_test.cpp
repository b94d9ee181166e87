// harlowen-cli --trace lines: the text and JSON forms of a frame event and of a
// trace text, and the local time they carry.
#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "bytes.h"
#include "cliTrace.h"
#include "netMessages.h"

namespace {

using nlohmann::json;

// 2024-05-06 04:00:01.234 UTC.
constexpr int64_t kTime = 1714968001234567;
// Minutes east of UTC, the unit in which the trace functions take their offset.
constexpr int kChina = 8 * 60;

// The event points into b and name without copying, so both must outlive its use.
NetDiagFrame frameEvent(const Bytes& b, NetVerdict v, const char* name = "") {
    NetDiagFrame f{};
    f.timeUs = kTime;
    f.dir = NetDiagDir::In;
    f.listening = true;
    f.peer = NetAddr{0x7F000001, 40001};
    f.localPort = 8800;
    f.bytes = b.data();
    f.len = b.size();
    // The type is taken from the frame's byte 5, with 0 for a frame too short to have one.
    f.type = b.size() > 5 ? b[5] : 0;
    f.verdict = v;
    f.name = name;
    return f;
}

// 04:00 UTC plus 480 minutes gives 12:00, and the microseconds are cut to 234 ms. The expected
// text pads "in" and the verdict to keep columns.
TEST(CliTrace, FrameLineNamesTypeLengthFateAndBytes) {
    const Bytes beat = frameOf(4, CP_HEART_BEAT_ACK, {});
    EXPECT_EQ(cliTraceFrameText(frameEvent(beat, NetVerdict::BadType), kChina),
              "12:00:01.234 in  127.0.0.1:40001 CP_HEART_BEAT_ACK(0x26) 10 type  "
              "51 4B 52 46 04 26 B0 01 00 00");
    NetDiagFrame out = frameEvent(beat, NetVerdict::Sent);
    out.dir = NetDiagDir::Out;
    out.listening = false;
    // A type without a name is shown as its number alone. Only the event's field changes here, the
    // bytes keep their own type.
    out.type = 0x3A;
    // An offset of -90 minutes turns 04:00 into 02:30.
    EXPECT_EQ(cliTraceFrameText(out, -90).substr(0, 50),
              "02:30:01.234 out 127.0.0.1:40001 0x3A 10 sent  51 ");
    const Bytes login = frameOf(4, CP_LOGIN_REQ, {'D', 0});
    // Skips the 33 characters of time, direction and peer, which the first check already covers.
    EXPECT_EQ(
        cliTraceFrameText(frameEvent(login, NetVerdict::NameRefused, "D"), kChina).substr(33, 38),
        "CP_LOGIN_REQ(0x20) 12 name refused \"D\"");
}

TEST(CliTrace, FrameJsonCarriesEveryField) {
    const Bytes login = frameOf(4, CP_LOGIN_REQ, {'D', 0});
    json j = json::parse(
        cliTraceFrameJson(frameEvent(login, NetVerdict::NameRefused, "D\\xC4"), kChina));
    const std::string bytes = j["bytes"];
    // Six bytes take 18 characters, and offset 24 starts at byte 8: length 2, then the payload 44
    // 00. Bytes 6 and 7 are not compared.
    EXPECT_EQ(bytes.substr(0, 18), "51 4b 52 46 04 20 ");
    EXPECT_EQ(bytes.substr(24), "00 02 44 00");
    // With the bytes gone the rest is compared as a whole, so an unexpected extra key fails too.
    j.erase("bytes");
    EXPECT_EQ(j, json({{"event", "frame"},
                       {"time", "2024-05-06T12:00:01.234+08:00"},
                       {"dir", "in"},
                       {"peer", "127.0.0.1:40001"},
                       {"localPort", 8800},
                       {"type", "CP_LOGIN_REQ"},
                       {"code", 0x20},
                       {"length", 12},
                       {"verdict", "name refused"},
                       {"name", "D\\xC4"}}));
    // An event with the default name has no such key at all.
    EXPECT_FALSE(json::parse(cliTraceFrameJson(frameEvent(login, NetVerdict::Accepted), 0))
                     .contains("name"));
    // The reader's name is in its code page (GBK 读卡器); JSON is UTF-8.
    EXPECT_EQ(
        json::parse(cliTraceFrameJson(
            frameEvent(login, NetVerdict::NameRefused, "\xB6\xC1\xBF\xA8\xC6\xF7"), 0))["name"],
        u8"读卡器");
}

TEST(CliTrace, TraceTextIsOneLineWithoutItsLineEnd) {
    EXPECT_EQ(cliTraceTextLine(kTime, "rcv login req.\r\n", kChina, false),
              "12:00:01.234 trace rcv login req.");
    // Five hours back from 04:00 crosses midnight, so the date must change as well.
    EXPECT_EQ(json::parse(cliTraceTextLine(kTime, "len wrong\r\n", -5 * 60, true)),
              json({{"event", "trace"},
                    {"time", "2024-05-05T23:00:01.234-05:00"},
                    {"text", "len wrong"}}));
}

// The calendar arithmetic agrees with the C library's UTC conversion (from
// 1970: Windows converts no earlier time).
TEST(CliTrace, TimeAgreesWithTheLibraryOverTheYears) {
    // Steps of 37 days and 3599 seconds shift the time of day as well as the date. The 73000 days
    // reach into 2169 and so pass 2100, which is no leap year.
    for (int64_t s = 0; s < 86400LL * 365 * 200; s += 86400LL * 37 + 3599) {
        const std::time_t t = std::time_t(s);
        const std::tm* u = std::gmtime(&t);
        ASSERT_NE(u, nullptr);
        char want[40];
        std::strftime(want, sizeof want, "%Y-%m-%dT%H:%M:%S.000+00:00", u);
        const json j = json::parse(cliTraceTextLine(s * 1000000, "", 0, true));
        ASSERT_EQ(j["time"], want) << s;
    }
}

}  // namespace
