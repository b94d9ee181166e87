#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "feedQueue.h"

namespace {

using namespace std::chrono_literals;

FeedMessage message(int n, FeedClock::time_point made, size_t size = 10) {
    return FeedMessage{"t", std::to_string(n) + std::string(size, 'x'), 0, false, made};
}

int numberOf(const FeedMessage& m) { return std::stoi(m.payload); }

TEST(FeedQueue, KeepsTheNewestWithinCountAndBytes) {
    const auto t0 = FeedClock::now();
    FeedLimits limits;
    limits.messages = 3;
    FeedQueue q(limits);
    for (int i = 0; i < 5; ++i) q.push(message(i, t0));
    EXPECT_EQ(q.size(), 3u);
    EXPECT_EQ(q.dropped(), 2u);
    FeedMessage m;
    ASSERT_TRUE(q.pop(&m, t0));
    EXPECT_EQ(numberOf(m), 2);

    limits.messages = 100;
    limits.bytes = 100;
    FeedQueue b(limits);
    for (int i = 0; i < 4; ++i) b.push(message(i, t0, 40));  // 42 bytes each with topic
    EXPECT_EQ(b.size(), 2u);
    EXPECT_LE(b.bytes(), 100u);
    b.push(message(9, t0, 200));  // over the bound by itself
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.dropped(), 5u);
}

TEST(FeedQueue, DropsWhatOutlivedTheAgeBoundAndTakesBackUndelivered) {
    const auto t0 = FeedClock::now();
    FeedLimits limits;
    limits.age = 60s;
    FeedQueue q(limits);
    q.push(message(1, t0));
    q.push(message(2, t0 + 30s));
    FeedMessage m;
    ASSERT_TRUE(q.pop(&m, t0 + 61s));
    EXPECT_EQ(numberOf(m), 2);
    EXPECT_EQ(q.dropped(), 1u);

    q.push(message(3, t0 + 62s));
    std::vector<FeedMessage> back;
    back.push_back(message(1, t0 + 61s));
    back.push_back(message(2, t0 + 61s));
    q.pushFront(std::move(back));
    for (int want : {1, 2, 3}) {
        ASSERT_TRUE(q.pop(&m, t0 + 62s));
        EXPECT_EQ(numberOf(m), want);
    }
    EXPECT_FALSE(q.pop(&m, t0 + 62s));
}

RC_GTEST_PROP(FeedQueue, StaysInBoundsAndLosesOnlyWhatItCounts,
              (std::vector<std::pair<bool, uint8_t>> steps)) {
    FeedLimits limits;
    limits.messages = *rc::gen::inRange<size_t>(1, 20);
    limits.bytes = *rc::gen::inRange<size_t>(1, 2000);
    FeedQueue q(limits);
    const auto t0 = FeedClock::now();
    uint64_t pushed = 0, popped = 0;
    int last = -1;
    for (const auto& s : steps) {
        if (s.first) {
            q.push(message(int(pushed++), t0, s.second));
        } else {
            FeedMessage m;
            if (q.pop(&m, t0)) {
                ++popped;
                RC_ASSERT(numberOf(m) > last);  // in order, none twice
                last = numberOf(m);
            }
        }
        RC_ASSERT(q.size() <= limits.messages);
        RC_ASSERT(q.bytes() <= limits.bytes);
    }
    RC_ASSERT(pushed == popped + q.dropped() + q.size());
}

}  // namespace
