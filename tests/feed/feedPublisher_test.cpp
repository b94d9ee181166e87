#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "feedPublisher.h"

namespace {

using nlohmann::json;

std::vector<FeedMessage> takeAll(FeedPublisher& p) {
    std::vector<FeedMessage> out;
    FeedMessage m;
    while (p.take(&m, FeedClock::now())) out.push_back(m);
    return out;
}

const uint8_t kExtra[] = {0x90, 0x81, 0xcc, 0x47};
const TagTime kTime{2026, 12, 16, 20, 1, 2, 480};

TEST(FeedPublisher, RetainedStatesOnceALinkAndTheLatestWins) {
    FeedPublisher p("site", 0);
    FeedReader& r = p.reader("dev001", "2026-12-16T20:00:00+08:00");
    auto first = takeAll(p);
    ASSERT_EQ(first.size(), 2u);
    for (const FeedMessage& m : first) {
        EXPECT_TRUE(m.retain);
        EXPECT_EQ(m.qos, 1);
    }
    EXPECT_EQ(first[0].topic, "harlowen/site/dev001/state");
    EXPECT_EQ(
        json::parse(first[0].payload),
        json::parse(R"({"state":"never","since":"2026-12-16T20:00:00+08:00","address":null})"));
    EXPECT_EQ(first[1].topic, "harlowen/site/tool/state");
    EXPECT_EQ(first[1].payload, "online");

    r.state({FeedLinkState::In, "2026-12-16T20:00:01+08:00", "127.0.0.1:40001"});
    r.state({FeedLinkState::Out, "2026-12-16T20:00:05+08:00", "127.0.0.1:40001"});
    auto changed = takeAll(p);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(json::parse(changed[0].payload)["state"], "out");

    // A new link (the broker may have lost them, the will said offline): all again.
    p.linkUp();
    EXPECT_EQ(takeAll(p).size(), 2u);
    p.toolEnding();
    auto ending = takeAll(p);
    ASSERT_EQ(ending.size(), 1u);
    EXPECT_EQ(ending[0].payload, "offline");
    EXPECT_TRUE(p.idle());
}

TEST(FeedPublisher, EventsAsTheEventLinesAndOneTagsMessageASecond) {
    FeedLimits limits;
    limits.reportsPerSecond = 2;
    FeedPublisher p("site", 2, limits);
    FeedReader& r = p.reader("dev001", "");
    takeAll(p);

    const json e = {{"event", "tagSeen"}, {"substation", 0}, {"tagId", 1001}, {"time", "t"}};
    r.event(e);
    p.second(FeedClock::now());  // nothing reported: no tags message
    auto events = takeAll(p);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].topic, "harlowen/site/dev001/events");
    EXPECT_EQ(events[0].qos, 1);
    EXPECT_FALSE(events[0].retain);
    EXPECT_EQ(events[0].payload, e.dump());

    r.report(1001, 0, 0x80, -47, kExtra, 4, kTime);
    r.report(1002, 33, 0x01, 0, nullptr, 0, kTime);
    r.report(1003, 1, 0, -60, nullptr, 0, kTime);  // over the second's bound
    p.second(FeedClock::now());
    auto tags = takeAll(p);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].topic, "harlowen/site/dev001/tags");
    EXPECT_EQ(tags[0].qos, 2);
    const json want = json::array({{{"tagId", 1001},
                                    {"substation", 0},
                                    {"rssi", -47},
                                    {"state", 128},
                                    {"extra", "90 81 cc 47"},
                                    {"time", "2026-12-16T20:01:02+08:00"}},
                                   {{"tagId", 1002},
                                    {"substation", 33},
                                    {"rssi", 0},
                                    {"state", 1},
                                    {"extra", ""},
                                    {"time", "2026-12-16T20:01:02+08:00"}}});
    EXPECT_EQ(tags[0].payload, want.dump());  // byte for byte what the library writes
    EXPECT_EQ(p.status().dropped, 1u);
}

TEST(FeedPublisher, UndeliveredMessagesGoBackBeforeNewerOnes) {
    FeedPublisher p("site", 0);
    FeedReader& r = p.reader("dev001", "");
    auto retained = takeAll(p);
    r.event({{"event", "login"}});
    r.event({{"event", "logout"}});
    FeedMessage login;
    ASSERT_TRUE(p.take(&login, FeedClock::now()));
    std::vector<FeedMessage> back = retained;
    back.push_back(login);
    p.giveBack(back);
    auto again = takeAll(p);
    ASSERT_EQ(again.size(), 4u);  // both states, then login, logout
    EXPECT_TRUE(again[0].retain && again[1].retain);
    EXPECT_NE(again[2].payload.find("login"), std::string::npos);
    EXPECT_NE(again[3].payload.find("logout"), std::string::npos);
}

TEST(FeedPublisher, TellsAnOutageOnceItsDropsOnceAndItsEnd) {
    FeedTold told;
    FeedStatus s;
    const std::string b = "mqtt://127.0.0.1:1883";
    s.up = true;
    EXPECT_EQ(feedNotice(told, s, b), "");  // the first link: nothing to say
    s = {false, 1, 0, 0, "connection lost"};
    EXPECT_EQ(feedNotice(told, s, b),
              "broker mqtt://127.0.0.1:1883 not reachable (connection lost); reconnecting, "
              "keeping the newest messages");
    s.problem = "Connection refused";  // a retry failing
    EXPECT_EQ(feedNotice(told, s, b), "");
    s.dropped = 5;
    EXPECT_NE(feedNotice(told, s, b).find("dropping the oldest messages"), std::string::npos);
    s.dropped = 9;
    EXPECT_EQ(feedNotice(told, s, b), "");
    s.up = true;
    EXPECT_EQ(feedNotice(told, s, b),
              "broker mqtt://127.0.0.1:1883 reached again; 9 messages dropped while it was away");
    EXPECT_EQ(feedNotice(told, s, b), "");
    // Lost and back between two looks.
    s.outages = 2;
    s.dropped = 10;
    EXPECT_NE(feedNotice(told, s, b).find("reached again; 1 messages dropped"), std::string::npos);
}

}  // namespace
