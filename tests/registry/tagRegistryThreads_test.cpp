/*
 * Runs the registry with reports and resets arriving on receive threads while the test's own
 * thread ages, pages and draws. The recorder fails a test if a view call comes from another thread
 * or under a registry lock, so the loops check locking as well as the data. Exact contents are
 * compared only after the receive threads are joined; until then only what holds at any moment can
 * be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "registryFixture.h"
#include "tagPager.h"

namespace {

using TagRegistryThreads = RegistryTest;

// The view accepts calls only from the test's thread, so a reset elsewhere empties the table
// without drawing. The next tick on this thread does the redraw.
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
    // The largest id is 1199 * 3579139 = 4291387661, which still fits in 32 bits. Ids from k = 601
    // on exceed the signed range, so a signed comparison would sort them wrongly.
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
        // Drops everything from the first phase, so the final table depends on the second feed
        // alone.
        tagRegistryReset();  // the reader logged in again
        for (uint32_t k = 0; k < perPhase; ++k) {
            auto p = feedPair(k);
            tagRegistryUpdate(p.first, p.second, 0, -30, nullptr, 0);
        }
        done = true;
    });
    // Bounded by a pass count as well as by done. Taking the calls on each pass keeps the recorder
    // from growing.
    for (int i = 0; i < 20000 && !done; ++i) {
        tagRegistryAge(kLoggedIn);
        tagRegistryNextPage(kLoggedIn);
        tagRegistryPrevPage(kLoggedIn);
        viewRecorderTake();
    }
    receive.join();

    // The first 1000 distinct pairs after the reset, in unsigned id order.
    std::vector<std::pair<uint32_t, int32_t>> expected;
    // The second feed offers more pairs than the table can hold, so the first TAG_REGISTRY_SIZE of
    // them must be kept and later new ones turned away. Ageing may expire records meanwhile, but
    // expired ones stay in the snapshot.
    for (uint32_t k = 0; k < TAG_REGISTRY_SIZE; ++k) expected.push_back(feedPair(k));
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<uint32_t, int32_t>> got;
    for (const TagRow& r : rows()) got.emplace_back(r.tagId, r.substation);
    EXPECT_EQ(got, expected);
}

// Several readers' tables, each fed by its own two receive threads at once,
// while the user-interface thread ages, pages and reads every one of them.
TEST(TagRegistryThreadsObjects, ManyRegistriesFedAtOnceKeepTheirOwnTags) {
    constexpr int kReaders = 4, kFeeders = 2;
    constexpr uint32_t kTags = 400, kRounds = 20;  // 800 records a reader
    struct Reader {
        TagRegistry registry;
        ViewRecorder view;
        TagPager pager{registry, &view};
    };
    // Built on this thread, which makes it the one thread each recorder accepts.
    auto readers = std::make_unique<Reader[]>(kReaders);
    for (int r = 0; r < kReaders; ++r) readers[r].registry.reset();

    // Every reader hears the same tag ids; its substation names the reader.
    auto tagOf = [](uint32_t i, int feeder) { return (i * kFeeders + feeder) * 2654435761u; };
    std::atomic<int> running{kReaders * kFeeders};
    std::vector<std::thread> feeders;
    for (int r = 0; r < kReaders; ++r) {
        for (int f = 0; f < kFeeders; ++f) {
            // r and f are captured by value because the loops change them while the threads run;
            // what is captured by reference must outlive the joins.
            feeders.emplace_back([&, r, f] {
                for (uint32_t round = 0; round < kRounds; ++round)
                    for (uint32_t i = 0; i < kTags; ++i)
                        readers[r].registry.update(tagOf(i, f), r, 0, -40, nullptr, 0);
                --running;
            });
        }
    }
    std::vector<TagRow> rows;
    for (int i = 0; i < 20000 && running > 0; ++i) {
        for (int r = 0; r < kReaders; ++r) {
            Reader& reader = readers[r];
            reader.registry.age();
            reader.pager.next(kLoggedIn);
            reader.pager.show(kLoggedIn);
            if (i % 8 == 0) reader.pager.prev(kLoggedIn);
            reader.view.take();
            reader.registry.snapshot(rows);
            for (const TagRow& row : rows)
                ASSERT_EQ(row.substation, r) << "a tag of another reader";
        }
    }
    for (std::thread& t : feeders) t.join();

    std::vector<std::pair<uint32_t, int32_t>> expected;
    for (int r = 0; r < kReaders; ++r) {
        SCOPED_TRACE(r);
        expected.clear();
        for (uint32_t i = 0; i < kTags; ++i)
            for (int f = 0; f < kFeeders; ++f) expected.emplace_back(tagOf(i, f), r);
        // Pairs sort by unsigned id first, the order a snapshot gives.
        std::sort(expected.begin(), expected.end());
        std::vector<std::pair<uint32_t, int32_t>> got;
        readers[r].registry.snapshot(rows);
        for (const TagRow& row : rows) got.emplace_back(row.tagId, row.substation);
        EXPECT_EQ(got, expected);
    }
}

}  // namespace
