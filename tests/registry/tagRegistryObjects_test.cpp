/*
 * Holds separate registries, and the pagers that draw them, to keeping their state to themselves.
 * Two readers are filled with tags, one is acted on, and the other's table, page and recorded view
 * calls must come out unchanged. The last test does the same between one reader and the registry
 * behind the free tagRegistry functions. View calls pile up in a recorder until taken, so the
 * tests drain it before a step to see only what that step drew.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "registryFixture.h"
#include "tagPager.h"

namespace {

// One reader's table and its page, as a site holds them.
struct Reader {
    TagRegistry registry;
    ViewRecorder view;
    // Built from registry and view, so both must be declared above it. It goes on using them in
    // place, so a Reader must not be moved in memory.
    TagPager pager{registry, &view};
};

using RecordState = std::tuple<uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t>;

// Everything a reader's table holds and shows.
struct ReaderState {
    std::vector<RecordState> records;
    int32_t count, offline, page;
    bool ageingOn;
    uint32_t emptied;

    bool operator==(const ReaderState& o) const {
        return std::tie(records, count, offline, page, ageingOn, emptied) ==
               std::tie(o.records, o.count, o.offline, o.page, o.ageingOn, o.emptied);
    }
};

// Reads records by index until record() returns false at the end of the table. It takes no view
// calls, so the caller can still check those afterwards.
ReaderState stateOf(const Reader& r) {
    ReaderState s{};
    TagRecord rec;
    for (int i = 0; r.registry.record(i, &rec); ++i)
        s.records.emplace_back(rec.tagId, rec.substation, rec.activeCount, rec.ageing,
                               rec.onlineTicks, rec.rssiNext);
    const TagRegistry::Counters c = r.registry.counters();
    s.count = c.count;
    s.offline = c.offlineCount;
    s.ageingOn = c.ageingOn;
    s.emptied = c.emptied;
    s.page = r.pager.pageIndex();
    return s;
}

// Both readers hear the same 30 tags, so a report that went astray would show.
void fill(Reader& r) {
    // The reset comes first so that every pass starts from the same 30 records on the first page,
    // whatever the step before left behind.
    r.registry.reset();
    for (uint32_t id = 1; id <= 30; ++id) r.registry.update(id, 0, 0, -30, nullptr, 0);
    r.view.take();
}

TEST(TagRegistryObjects, WhatOneReaderDoesNeverReachesAnother) {
    const struct {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and reach only
        // the reader passed in.
        void (*act)(Reader&);
    } steps[] = {
        {"report of a known tag", [](Reader& r) { r.registry.update(5, 0, 1, -20, nullptr, 0); }},
        {"report of a new tag", [](Reader& r) { r.registry.update(77, 3, 0, -40, nullptr, 0); }},
        {"tick", [](Reader& r) { r.registry.age(); }},
        {"silence until expiry",
         [](Reader& r) {
             // The <= makes TAG_AGEING_START + 1 ticks, one past the starting count.
             for (int t = 0; t <= TAG_AGEING_START; ++t) r.registry.age();
         }},
        {"freeze", [](Reader& r) { r.registry.freeze(); }},
        {"init", [](Reader& r) { r.registry.init(); }},
        {"reset", [](Reader& r) { r.registry.reset(); }},
        {"next page", [](Reader& r) { r.pager.next(kLoggedIn); }},
        {"find and turn", [](Reader& r) { r.pager.findAndTurn(29, 0, kLoggedIn, nullptr); }},
        {"redraw", [](Reader& r) { r.pager.show(kLoggedIn); }},
        {"empty page", [](Reader& r) { r.pager.showEmpty(); }},
    };
    auto readers = std::make_unique<Reader[]>(2);
    for (const auto& s : steps) {
        // Both directions are tried, since a leak could run from the first object to the second
        // only.
        for (int touched = 0; touched < 2; ++touched) {
            SCOPED_TRACE(testing::Message() << s.what << " on reader " << touched);
            Reader& a = readers[touched];
            Reader& b = readers[1 - touched];
            fill(a);
            fill(b);
            b.pager.next(kLoggedIn);  // the other reader on a page of its own
            b.view.take();
            // Copied after the page turn: b stands on page 1 and a on page 0, so a step that
            // turned the wrong pager shows up in the comparison.
            const ReaderState aBefore = stateOf(a), bBefore = stateOf(b);

            s.act(a);
            // A step may change the state, draw, or both. The recorder is asked only when the
            // state is equal, so calls can remain in it; fill() drops them on the next pass.
            EXPECT_FALSE(stateOf(a) == aBefore && a.view.take().empty()) << "the step did nothing";
            EXPECT_TRUE(stateOf(b) == bBefore);
            EXPECT_TRUE(b.view.take().empty()) << "the other reader's view was drawn";
        }
    }
}

TEST(TagRegistryObjects, PagersShowTheirOwnReadersTable) {
    auto readers = std::make_unique<Reader[]>(2);
    for (int k = 0; k < 2; ++k) {
        readers[k].registry.reset();
        for (uint32_t i = 0; i < 20; ++i)
            readers[k].registry.update(1000 * uint32_t(k + 1) + i, k, 0, -30, nullptr, 0);
    }
    // Reader 0 holds ids 1000 to 1019. With 12 rows a page, its second page starts at 1012 and
    // fills rows 0 to 7, so row 8 is cleared.
    readers[0].pager.next(kLoggedIn);
    readers[1].pager.show(0);
    const ViewPage p0 = viewRecorderPage(readers[0].view.take());
    const ViewPage p1 = viewRecorderPage(readers[1].view.take());
    EXPECT_EQ(p0.rows[0].tagId, 1012u);
    EXPECT_FALSE(p0.shown[8]);
    EXPECT_EQ(p1.rows[0].tagId, 2000u);
    EXPECT_EQ(p1.rows[11].tagId, 2011u);
    EXPECT_EQ(p1.loggedIn, 0);

    // A second page of the same table turns on its own.
    ViewRecorder otherView;
    TagPager other(readers[0].registry, &otherView);
    EXPECT_EQ(other.pageIndex(), 0);
    other.show(kLoggedIn);
    EXPECT_EQ(viewRecorderPage(otherView.take()).rows[0].tagId, 1000u);
    EXPECT_EQ(readers[0].pager.pageIndex(), 1);
    EXPECT_TRUE(readers[0].view.take().empty());

    // Emptying the table brings every page of it back to the first.
    readers[0].registry.reset();
    EXPECT_EQ(readers[0].pager.pageIndex(), 0);
    EXPECT_EQ(readers[1].pager.pageIndex(), 0);
}

using TagRegistryDefault = RegistryTest;

TEST_F(TagRegistryDefault, TheToolsNamesTouchNoOtherRegistry) {
    auto reader = std::make_unique<Reader>();
    fill(*reader);
    reader->pager.next(kLoggedIn);
    reader->view.take();
    const ReaderState before = stateOf(*reader);

    start();
    for (uint32_t id = 1; id <= 30; ++id) report(id, 0);
    tagRegistryAge(kLoggedIn);
    tagRegistryNextPage(kLoggedIn);
    tagRegistryNextPage(kLoggedIn);
    tagRegistryFreeze(kLoggedIn);
    tagRegistryReset();
    EXPECT_TRUE(stateOf(*reader) == before);
    EXPECT_TRUE(reader->view.take().empty());

    // And the other way round.
    viewRecorderTake();
    report(9, 0);
    reader->registry.update(9, 0, 0, -30, nullptr, 0);
    reader->registry.reset();
    reader->pager.showEmpty();
    // A stray update or reset from the reader would disturb this one record, as both tables were
    // told of tag 9.
    EXPECT_EQ(tagRegistryCounters().count, 1);
    EXPECT_EQ(record(0).activeCount, 1);
    EXPECT_TRUE(viewRecorderTake().empty());
}

}  // namespace
