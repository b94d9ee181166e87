/*
 * Checks how the registry stores reports: sorted by unsigned tag id, one record per pair of tag
 * and substation, with equal ids in order of arrival. Reports go in through the fixture or
 * directly, and the table is read back as a snapshot or record by record. A simple linear table
 * serves as the model for long random runs. The rest covers the extra bytes, the full table, and
 * what init and reset leave behind.
 */
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "registryFixture.h"

namespace {

using Pair = std::pair<uint32_t, int32_t>;

// Reduces rows to the two values that identify a record, so order can be compared without the
// signal and counter fields.
std::vector<Pair> pairs(const std::vector<TagRow>& rows) {
    std::vector<Pair> out;
    for (const TagRow& r : rows) out.emplace_back(r.tagId, r.substation);
    return out;
}

using TagRegistryInsert = RegistryTest;

TEST_F(TagRegistryInsert, OrdersByUnsignedTagId) {
    // As signed numbers the two largest ids would be negative and come first, which the expected
    // order rules out.
    for (uint32_t id : {7u, 5u, 4294967295u, 6u, 2147483648u}) report(id, 0);
    EXPECT_EQ(pairs(rows()),
              (std::vector<Pair>{{5, 0}, {6, 0}, {7, 0}, {2147483648u, 0}, {4294967295u, 0}}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rows()[i].index, i);
}

TEST_F(TagRegistryInsert, SameTagOnSeveralSubstationsKeepsArrivalOrder) {
    report(10, 3);
    report(12, 0);
    report(10, 1);
    report(4, 0);
    // A known pair is updated where it stands: it gains a count but does not move behind
    // substation 1.
    report(10, 3);
    report(10, 2);
    EXPECT_EQ(pairs(rows()), (std::vector<Pair>{{4, 0}, {10, 3}, {10, 1}, {10, 2}, {12, 0}}));
    EXPECT_EQ(tagRegistryCounters().count, 5);
    EXPECT_EQ(record(1).activeCount, 2);
    EXPECT_EQ(record(2).activeCount, 1);
}

// The table kept the plain way: a linear search for the pair, a new pair
// after every record whose id is not greater.
struct LinearTable {
    struct Row {
        uint32_t tagId;
        int32_t substation;
        int32_t activeCount;
    };
    // Kept in the same order as the registry's rows and without a size limit.
    std::vector<Row> rows;

    void report(uint32_t tagId, int32_t substation) {
        for (Row& r : rows) {
            if (r.tagId == tagId && r.substation == substation) {
                ++r.activeCount;
                return;
            }
        }
        size_t at = 0;
        while (at < rows.size() && rows[at].tagId <= tagId) ++at;
        // Since the scan passes over equal ids, a new pair goes behind the whole run of its tag,
        // which gives the order of arrival.
        rows.insert(rows.begin() + long(at), Row{tagId, substation, 1});
    }
};

TEST_F(TagRegistryInsert, AgreesWithALinearTableOverLongRunsAndTheUnsignedEnds) {
    // Ids at the unsigned ends and the signed boundary, and ids spread over
    // the range, each on up to six substations: long runs of equal ids.
    std::vector<uint32_t> ids = {0,           1,           2,           0x7FFFFFFEu, 0x7FFFFFFFu,
                                 0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    // A fixed seed, so a failure can be repeated with the same reports.
    std::mt19937 random(11);
    while (ids.size() < 160) ids.push_back(uint32_t(random()));
    LinearTable expected;
    // At most 160 ids on 6 substations make 960 pairs, which stays under the table's 1000. The
    // model has no limit, so more ids or substations could make the two differ for that reason
    // alone.
    for (int i = 1; i <= 4000; ++i) {
        const uint32_t id = ids[random() % ids.size()];
        const int32_t substation = int32_t(random() % 6);
        report(id, substation);
        expected.report(id, substation);
        // Comparing the full table is slow, so it is done after every 500th report, the last one
        // included.
        if (i % 500 != 0) continue;
        const std::vector<TagRow> got = rows();
        ASSERT_EQ(got.size(), expected.rows.size()) << "after " << i << " reports";
        for (size_t k = 0; k < got.size(); ++k) {
            const LinearTable::Row& e = expected.rows[k];
            ASSERT_EQ(std::make_tuple(got[k].tagId, got[k].substation, got[k].activeCount),
                      std::make_tuple(e.tagId, e.substation, e.activeCount))
                << "row " << k << " after " << i << " reports";
        }
    }
    EXPECT_GT(expected.rows.size(), 800u) << "the table should be nearly full";
}

TEST_F(TagRegistryInsert, ReportStoresStateAndExtraBytes) {
    report(9, 0, -30, 0x61, {1, 2, 3});
    TagRecord r = record(0);
    EXPECT_EQ(r.state, 0x61);
    // Three bytes were given, so the other four of the seven are zero.
    EXPECT_EQ(std::vector<uint8_t>(r.extra, r.extra + 7),
              (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0}));
    EXPECT_EQ(r.ageing, 30);
    EXPECT_EQ(r.activeCount, 1);

    // No extra bytes: the stored ones stay.
    report(9, 0, -30, 0x01);
    r = record(0);
    EXPECT_EQ(r.state, 0x01);
    EXPECT_EQ(std::vector<uint8_t>(r.extra, r.extra + 7),
              (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0}));

    report(9, 0, -30, 0xE0, {7, 6, 5, 4, 3, 2, 1});
    r = record(0);
    EXPECT_EQ(std::vector<uint8_t>(r.extra, r.extra + 7),
              (std::vector<uint8_t>{7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(r.activeCount, 3);
}

TEST_F(TagRegistryInsert, ExtraLengthNeverSpillsPastSevenBytes) {
    const uint8_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 0xAA, 0xBB};
    tagRegistryUpdate(9, 0, 0xE0, -30, nine, 9);
    // The second call takes the update path; the first one inserted the record.
    tagRegistryUpdate(9, 0, 0xE0, -30, nine, 9);
    TagRecord r = record(0);
    EXPECT_EQ(std::vector<uint8_t>(r.extra, r.extra + 7),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
    // Bytes written past the seventh would damage whatever lies behind the array, so the counters
    // are checked as well.
    EXPECT_EQ(r.onlineTicks, 0);
    EXPECT_EQ(r.ageing, 30);
    EXPECT_EQ(r.activeCount, 2);

    // A negative length and a null pointer with a positive length both count as no extra bytes.
    // The stored ones stay, though the reports themselves are taken.
    tagRegistryUpdate(9, 0, 0, -30, nine + 2, -1);
    tagRegistryUpdate(9, 0, 0, -30, nullptr, 3);
    r = record(0);
    EXPECT_EQ(std::vector<uint8_t>(r.extra, r.extra + 7),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(TagRegistryInsert, NewRecordDoesNotInheritTheShiftedRecordsData) {
    report(10, 0, -30, 0x40, {9, 9});
    // Tag 5 sorts first, so tag 10 moves from index 0 to 1 and its old slot is used again. The 9,
    // 9 left in that slot must not show up in the new record.
    report(5, 0, -30, 0);
    const TagRecord fresh = record(0), moved = record(1);
    EXPECT_EQ(fresh.tagId, 5u);
    EXPECT_EQ(std::vector<uint8_t>(fresh.extra, fresh.extra + 7), std::vector<uint8_t>(7, 0));
    EXPECT_EQ(moved.tagId, 10u);
    EXPECT_EQ(std::vector<uint8_t>(moved.extra, moved.extra + 2), (std::vector<uint8_t>{9, 9}));
}

TEST_F(TagRegistryInsert, FullTableDropsNewPairsAndUpdatesKnownOnes) {
    // Fills the table with the even ids 2 to 2000, which leaves room in the order for new ids in
    // front, in between and behind.
    for (uint32_t i = 0; i < TAG_REGISTRY_SIZE; ++i) report(2 * i + 2, 0);
    const std::vector<TagRow> before = rows();
    ASSERT_EQ(before.size(), 1000u);

    report(1, 0);     // new id that would go first
    report(3, 0);     // new id that would go in between
    report(2, 5);     // known id, new substation
    report(5000, 0);  // new id that would go last
    EXPECT_EQ(tagRegistryCounters().count, 1000);
    EXPECT_EQ(pairs(rows()), pairs(before));

    // Id 2000 is the last record, index 999. A full table still has to take its update.
    report(2000, 0, -50, 0x20, {7});
    const TagRecord r = record(999);
    EXPECT_EQ(r.tagId, 2000u);
    EXPECT_EQ(r.activeCount, 2);
    EXPECT_EQ(r.extra[0], 7);
    int32_t maxRssi = 0;
    tagRegistryDistance(999, &maxRssi);
    // The new -50 joined the first -30 in the ring, so the stronger -30 still counts.
    EXPECT_EQ(maxRssi, -30);
}

TEST_F(TagRegistryInsert, InitAndResetEmptyTheTable) {
    report(1, 0);
    report(2, 0);
    // Init empties the table without drawing, while the reset further down also switches ageing on
    // and redraws.
    tagRegistryInit();
    EXPECT_EQ(tagRegistryCounters().count, 0);
    EXPECT_TRUE(viewRecorderTake().empty()) << "init leaves the view alone";

    report(3, 0);
    tagRegistryReset();
    const TagRegistryCounters c = tagRegistryCounters();
    EXPECT_EQ(c.count, 0);
    EXPECT_TRUE(c.ageingOn);
    EXPECT_TRUE(rows().empty());

    // On the UI thread reset draws the empty page, logged-in flag included.
    const ViewPage p = viewRecorderPage(viewRecorderTake());
    EXPECT_EQ(p.loggedIn, 0);
    EXPECT_EQ(p.total, 0);
    EXPECT_EQ(p.offline, 0);
    for (bool shown : p.shown) EXPECT_FALSE(shown);
}

}  // namespace
