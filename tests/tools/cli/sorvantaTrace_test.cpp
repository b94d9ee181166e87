// The lines of sorvanta-cli --trace for each kind of event.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "sorvantaTrace.h"

namespace {

using Json = nlohmann::json;

// Text lines print bytes in upper case hex and JSON in lower case. The second case reuses the
// first frame with code 0x09, which shows that the type comes from the event and not from the
// bytes. A code without a name is printed as its hex number, and a dropped event has "-" or null
// for its type.
TEST(SorvantaTrace, EachEventAsATextLineAndAJsonLine) {
    const uint8_t getInfo[] = {0x51, 0x4B, 0x4E, 0x52, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00};
    const uint8_t junk[] = {0x00, 0xAB};
    const int64_t at = 1781049601234567;  // .234 s into a second
    struct Case {
        CfgDiagEvent event;
        std::string text;  // after the time of day
        Json json;         // without the time
    } cases[] = {
        {{at, CfgDiagKind::Sent, "COM3", getInfo, sizeof getInfo, 1},
         "out COM3 CFG_GET_INFO(0x01) 10 sent  51 4B 4E 52 00 01 B0 01 00 00",
         {{"event", "frame"},
          {"dir", "out"},
          {"port", "COM3"},
          {"type", "CFG_GET_INFO"},
          {"code", 1},
          {"length", 10},
          {"result", "sent"},
          {"bytes", "51 4b 4e 52 00 01 b0 01 00 00"}}},
        {{at, CfgDiagKind::LateReply, "COM3", getInfo, sizeof getInfo, 0x09},
         "in COM3 0x09 10 late reply  51 4B 4E 52 00 01 B0 01 00 00",
         {{"event", "frame"},
          {"dir", "in"},
          {"port", "COM3"},
          {"type", "0x09"},
          {"code", 9},
          {"length", 10},
          {"result", "late reply"},
          {"bytes", "51 4b 4e 52 00 01 b0 01 00 00"}}},
        {{at, CfgDiagKind::Dropped, "/dev/ttyUSB0", junk, sizeof junk, 0},
         "in /dev/ttyUSB0 - 2 dropped  00 AB",
         {{"event", "frame"},
          {"dir", "in"},
          {"port", "/dev/ttyUSB0"},
          {"type", nullptr},
          {"code", nullptr},
          {"length", 2},
          {"result", "dropped"},
          {"bytes", "00 ab"}}},
        {{at, CfgDiagKind::PortOpenFailed, "COM9", nullptr, 0, 0},
         "port COM9 open failed",
         {{"event", "port"}, {"port", "COM9"}, {"result", "open failed"}}},
        // A device path that is no UTF-8 still gives a JSON line.
        {{at, CfgDiagKind::PortClosed, "/dev/tty\xFF", nullptr, 0, 0},
         "port /dev/tty\xFF closed",
         {{"event", "port"}, {"port", "/dev/tty\xEF\xBF\xBD"}, {"result", "closed"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = sorvantaTraceText(c.event);
        // The time of day with its trailing space takes 13 characters. Hours, minutes and seconds
        // are matched by shape only, so the test passes in any time zone. The microseconds 234567
        // are cut to .234.
        EXPECT_TRUE(std::regex_match(text.substr(0, 13), std::regex(R"(\d\d:\d\d:\d\d\.234 )")))
            << text;
        EXPECT_EQ(text.substr(13), c.text);

        const std::string line = sorvantaTraceJson(c.event);
        // One event must stay on one line, so that a consumer can split the output at line ends
        // and parse each piece alone.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        Json j = Json::parse(line);
        EXPECT_TRUE(
            std::regex_match(j["time"].get<std::string>(),
                             std::regex(R"(20\d\d-\d\d-\d\dT\d\d:\d\d:\d\d\.234[+-]\d\d:\d\d)")))
            << line;
        // The time depends on the local zone and has been matched by pattern, so it is removed
        // first. The comparison then covers the whole object: an extra or missing key fails, such
        // as a length on a port event.
        j.erase("time");
        EXPECT_EQ(j, c.json);
    }
}

}  // namespace
