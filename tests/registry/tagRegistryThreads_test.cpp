/*
 * Checks the registry when one thread reports and resets while the test thread acts as the user
 * interface. The second thread feeds generated pairs, and the test thread ages, pages and empties
 * the recorder at the same time. After the join the table is compared with a list built from the
 * same generator, so a lost, doubled or misplaced record shows up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "registryFixture.h"

namespace {

using TagRegistryThreads = RegistryTest;

TEST_F(TagRegistryThreads, ResetOffTheUiThreadLeavesTheViewAlone) {
    report(1, 0);
    report(2, 0);
    std::thread receive([] { tagRegistryReset(); });
    receive.join();

    EXPECT_TRUE(viewRecorderTake().empty());
    const TagRegistryCounters c = tagRegistryCounters();
    EXPECT_EQ(c.count, 0);
    EXPECT_TRUE(c.ageingOn);

    // The next tick catches the view up.
    tagRegistryAge(kLoggedIn);
    EXPECT_EQ(viewRecorderPage(viewRecorderTake()).total, 0);
}

// Pair k of the feed: ids spread over the whole unsigned range.
std::pair<uint32_t, int32_t> feedPair(uint32_t k) {
    // The largest product, 1199 * 3579139 = 4291387661, still fits 32 bits, so the 1200 ids are
    // distinct. Pairs repeat after 20400 values of k, the least common multiple of 1200 and 34.
    return {(k % 1200u) * 3579139u, static_cast<int32_t>(k % 34u)};
}

TEST_F(TagRegistryThreads, ReportsWhileTheUiAgesAndPages) {
    constexpr uint32_t perPhase = 10000;
    start();
    std::atomic<bool> done{false};
    std::thread receive([&] {
        for (uint32_t k = 0; k < perPhase; ++k) {
            auto p = feedPair(k * 7);
            tagRegistryUpdate(p.first, p.second, 0x20, -40, reinterpret_cast<uint8_t*>(&k), 1);
        }
        tagRegistryReset();  // the reader logged in again
        for (uint32_t k = 0; k < perPhase; ++k) {
            auto p = feedPair(k);
            tagRegistryUpdate(p.first, p.second, 0, -30, nullptr, 0);
        }
        done = true;
    });
    // The round limit ends this loop even when the feed is slower; the join then waits for the
    // rest.
    for (int i = 0; i < 20000 && !done; ++i) {
        tagRegistryAge(kLoggedIn);
        tagRegistryNextPage(kLoggedIn);
        tagRegistryPrevPage(kLoggedIn);
        viewRecorderTake();
    }
    receive.join();

    // The first 1000 distinct pairs after the reset, in unsigned id order.
    std::vector<std::pair<uint32_t, int32_t>> expected;
    // A phase sends 10000 distinct pairs, more than the table holds, so the later ones must be
    // turned away.
    for (uint32_t k = 0; k < TAG_REGISTRY_SIZE; ++k) expected.push_back(feedPair(k));
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<uint32_t, int32_t>> got;
    for (const TagRow& r : rows()) got.emplace_back(r.tagId, r.substation);
    EXPECT_EQ(got, expected);
}

}  // namespace
