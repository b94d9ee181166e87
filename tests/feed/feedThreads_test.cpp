// The publisher between its three threads: the receive thread reporting, the
// tool's tick, and the broker client taking and giving back.
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "feedPublisher.h"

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
