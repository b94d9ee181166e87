#include <gtest/gtest.h>

#include "feedUrl.h"

namespace {

TEST(FeedUrl, TakesABrokerAddressAndRefusesAnythingElse) {
    struct {
        const char* url;
        bool ok;
        bool tls;
        const char* host;
        int port;
    } cases[] = {
        {"mqtt://127.0.0.1", true, false, "127.0.0.1", 1883},
        {"mqtt://broker.plant-2.local:1884", true, false, "broker.plant-2.local", 1884},
        {"MQTTS://broker:8884/", true, true, "broker", 8884},
        {"mqtts://broker", true, true, "broker", 8883},
        {"mqtt://[::1]:1885", true, false, "::1", 1885},
        {"mqtt://user:secret@broker", false, false, "", 0},  // a password on the command line
        {"mqtt://@broker", false, false, "", 0},
        {"tcp://broker:1883", false, false, "", 0},
        {"broker:1883", false, false, "", 0},
        {"mqtt://", false, false, "", 0},
        {"mqtt://broker:0", false, false, "", 0},
        {"mqtt://broker:65536", false, false, "", 0},
        {"mqtt://broker:18x3", false, false, "", 0},
        {"mqtt://broker:", false, false, "", 0},
        {"mqtt://broker:0000001883", false, false, "", 0},
        {"mqtt://bro ker", false, false, "", 0},
        {"mqtt://broker/topic", false, false, "", 0},
        {"mqtt://[::1", false, false, "", 0},
        {"mqtt://\x1b[2Jbroker", false, false, "", 0},
    };
    for (const auto& c : cases) {
        FeedBrokerUrl u;
        std::string error;
        EXPECT_EQ(feedUrlParse(c.url, &u, &error), c.ok) << c.url;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.url;
            EXPECT_EQ(error.find("secret"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(u.tls, c.tls) << c.url;
        EXPECT_EQ(u.host, c.host) << c.url;
        EXPECT_EQ(u.port, c.port) << c.url;
    }
}

TEST(FeedUrl, TextNamesSchemeHostAndPort) {
    EXPECT_EQ(feedUrlText({false, "127.0.0.1", 1883}), "mqtt://127.0.0.1:1883");
    EXPECT_EQ(feedUrlText({true, "::1", 8883}), "mqtts://[::1]:8883");
}

}  // namespace
