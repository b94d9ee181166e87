// The publisher between its three threads: the receive thread reporting, the
// tool's tick, and the broker client taking and giving back.
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "feedCommands.h"
#include "feedPublisher.h"
#include "feedSiteCommands.h"

TEST(FeedThreads, EveryReportIsPublishedOnceOrCountedAsDropped) {
    FeedLimits limits;
    limits.reportsPerSecond = 700;
    FeedPublisher p("site", 0, limits);
    FeedReader& r = p.reader("dev001", "");
    constexpr int REPORTS = 20000;
    std::atomic<bool> reporting{true}, ticking{true};
    std::atomic<long> published{0};

    std::thread receive([&] {
        const TagTime t{2026, 12, 16, 20, 1, 2, 480};
        for (int i = 0; i < REPORTS; ++i) r.report(uint32_t(i), 0, 0, -50, nullptr, 0, t);
        reporting = false;
    });
    std::thread client([&] {
        FeedMessage m;
        std::vector<FeedMessage> back;
        for (int round = 0; ticking || !p.idle(); ++round) {
            while (p.take(&m, FeedClock::now())) {
                if (m.topic.size() > 5 && m.topic.compare(m.topic.size() - 5, 5, "/tags") == 0) {
                    // Every other message is lost with its link once, then delivered.
                    if (round % 2 == 0 && back.empty()) {
                        back.push_back(m);
                        continue;
                    }
                    published += long(nlohmann::json::parse(m.payload).size());
                }
            }
            if (!back.empty()) p.giveBack(std::move(back));
            back.clear();
            p.status();
            std::this_thread::yield();
        }
    });
    // The tick.
    while (reporting) {
        p.second(FeedClock::now());
        r.event({{"event", "tick"}});
        std::this_thread::yield();
    }
    receive.join();
    p.second(FeedClock::now());
    ticking = false;
    client.join();
    EXPECT_EQ(published + long(p.status().dropped), REPORTS);
}

TEST(FeedThreads, EveryCommandFromTheBrokerIsAnsweredOnceWhileTheLoopTakesThem) {
    FeedPublisher p("site", 0);
    FeedReader& r = p.reader("dev001", "");
    FeedCommands commands(r, 4);
    constexpr int COMMANDS = 3000;
    std::atomic<bool> sending{true};

    // The broker client's thread: commands, each with its id, some malformed.
    std::thread client([&] {
        for (int i = 0; i < COMMANDS; ++i) {
            const std::string s = i % 3 == 0 ? R"({"cmd":"ring","id":)" + std::to_string(i) + "}"
                                             : R"({"cmd":"stop","id":)" + std::to_string(i) + "}";
            commands.received(s.data(), s.size(), false);
        }
        sending = false;
    });
    // The tool's loop.
    std::vector<FeedCommandDecision> taken;
    std::vector<int> answered(COMMANDS, 0);
    const auto collect = [&] {
        FeedMessage m;
        while (p.take(&m, FeedClock::now())) {
            if (m.retain) continue;
            const nlohmann::json j = nlohmann::json::parse(m.payload);
            ++answered[j["id"].get<int>()];
        }
    };
    for (bool more = true; more;) {
        more = sending;
        commands.take(taken);
        for (const FeedCommandDecision& d : taken) commands.answer(d.id, "");
        collect();
        std::this_thread::yield();
    }
    client.join();
    commands.take(taken);
    for (const FeedCommandDecision& d : taken) commands.answer(d.id, "");
    collect();
    for (int i = 0; i < COMMANDS; ++i) EXPECT_EQ(answered[i], 1) << i;
}

TEST(FeedThreads, EveryCommandForASiteIsAnsweredOnceOnItsReadersTopicWhileTheLoopTakesThem) {
    FeedPublisher p("site", 0);
    FeedSiteCommands commands(p, {"dev001", "dev002"}, "", 4);
    constexpr int COMMANDS = 3000;
    const char* const readers[] = {"dev001", "dev002", "dev009"};
    std::atomic<bool> sending{true};

    // The broker client's thread: commands for two readers and one not in the site.
    std::thread client([&] {
        for (int i = 0; i < COMMANDS; ++i) {
            const std::string s = R"({"cmd":"stop","id":)" + std::to_string(i) + "}";
            commands.received(std::string("harlowen/site/") + readers[i % 3] + "/cmd", s.data(),
                              s.size(), false);
        }
        sending = false;
    });
    std::vector<FeedSiteCommand> taken;
    std::vector<int> answered(COMMANDS, 0);
    std::vector<bool> rightTopic(COMMANDS, false);
    const auto collect = [&] {
        FeedMessage m;
        while (p.take(&m, FeedClock::now())) {
            if (m.retain) continue;
            const int id = nlohmann::json::parse(m.payload)["id"].get<int>();
            ++answered[id];
            rightTopic[id] =
                m.topic == std::string("harlowen/site/") + readers[id % 3] + "/cmd/result";
        }
    };
    const auto answerTaken = [&] {
        commands.take(taken);
        for (const FeedSiteCommand& c : taken) commands.answer(c.reader, c.decision.id, "");
    };
    for (bool more = true; more;) {
        more = sending;
        answerTaken();
        collect();
        std::this_thread::yield();
    }
    client.join();
    answerTaken();
    collect();
    for (int i = 0; i < COMMANDS; ++i) {
        EXPECT_EQ(answered[i], 1) << i;
        EXPECT_TRUE(rightTopic[i]) << i;
    }
}
