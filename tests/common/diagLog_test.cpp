/*
 * Exercises a bounded event log that lists the latest events and counts by result code what was
 * added. Events pass from small builders through the log and come back as rows, as column text or
 * by sequence number, so a test can tell which event it got by its type or time. Rows shift as the
 * full ring moves on, while sequence numbers stay with their events; the selection tests convert
 * between the two through the log's span. Property tests, built when HARLOWEN_PROPERTIES is
 * defined, repeat the ring and selection checks on generated sizes.
 */
#include "diagLog.h"

#include <gtest/gtest.h>

#include <thread>

#ifdef HARLOWEN_PROPERTIES
#include <rapidcheck/gtest.h>
#endif

namespace {

std::string addressOf(const DiagEvent& e) { return diagAddressText(e.peerIp, e.peerPort); }
std::string typeOf(const DiagEvent& e) { return "T" + std::to_string(e.type); }
std::string resultOf(const DiagEvent& e) { return "R" + std::to_string(e.code); }
// Stub texts keep the number visible: type 7 shows as T7 and code 2 as R2, so expected rows can be
// written out by hand.
const DiagTexts kTexts = {addressOf, typeOf, resultOf};

// An event whose type tells which it was.
DiagEvent numbered(int n, int code = 1, bool bulk = false) {
    DiagEvent e;
    e.timeUs = 5'123'000;
    e.dir = DiagDir::In;
    e.code = code;
    // The type is one byte, so callers with long runs pass n % 256 and types repeat after 256
    // events.
    e.type = uint8_t(n);
    // The highest byte is the first part of the address: this is 127.0.0.1.
    e.peerIp = 0x7F000001;
    e.peerPort = 4099;
    e.bulk = bulk;
    return e;
}

void add(DiagLog& log, const DiagEvent& e, std::vector<uint8_t> bytes = {}) {
    // No advice argument is passed, so events added this way leave the current advice as it was.
    log.add(e, bytes.data(), bytes.size());
}

std::vector<int> typesListed(const DiagLog& log) {
    std::vector<int> types;
    DiagEvent e;
    // The loop ends when event() refuses the first row past the end, so an empty log gives an
    // empty vector.
    for (int row = 0; log.event(row, &e); ++row) types.push_back(e.type);
    return types;
}

TEST(DiagLog, KeepsTheLatestEventsOldestFirstAndCountsThemAll) {
    DiagLog log(kTexts);
    // Five events more than fit: n = 0 to 4 are pushed out and row 0 becomes n = 5. The codes
    // cycle through 0, 1 and 2.
    for (int n = 0; n < DIAG_LOG_CAPACITY + 5; ++n) add(log, numbered(n % 256, n % 3));
    ASSERT_EQ(log.size(), DIAG_LOG_CAPACITY);
    DiagEvent e;
    ASSERT_TRUE(log.event(0, &e));
    EXPECT_EQ(e.type, 5);
    ASSERT_TRUE(log.event(DIAG_LOG_CAPACITY - 1, &e));
    EXPECT_EQ(e.type, (DIAG_LOG_CAPACITY + 4) % 256);
    EXPECT_FALSE(log.event(DIAG_LOG_CAPACITY, &e));
    EXPECT_FALSE(log.event(-1, &e));
    // The counters include the five events that have left the list.
    EXPECT_EQ(log.count(0) + log.count(1) + log.count(2), uint64_t(DIAG_LOG_CAPACITY + 5));
    // Codes just outside the valid range read as zero.
    EXPECT_EQ(log.count(-1), 0u);
    EXPECT_EQ(log.count(DIAG_MAX_CODES), 0u);
}

TEST(DiagLog, ASlotReusedHoldsOnlyTheNewEventsBytes) {
    DiagLog log(kTexts);
    // Fills the ring with seven-byte events, so the next two adds each take a place that held
    // longer data.
    for (int n = 0; n < DIAG_LOG_CAPACITY; ++n) add(log, numbered(1), {1, 2, 3, 4, 5, 6, 7});
    add(log, numbered(2), {9});
    DiagEvent e;
    ASSERT_TRUE(log.event(DIAG_LOG_CAPACITY - 1, &e));
    EXPECT_EQ(e.bytes, std::vector<uint8_t>{9});
    add(log, numbered(3), {});
    ASSERT_TRUE(log.event(DIAG_LOG_CAPACITY - 1, &e));
    EXPECT_TRUE(e.bytes.empty());
}

TEST(DiagLog, PausedOrUnlistedBulkIsCountedNotListed) {
    DiagLog log(kTexts);
    add(log, numbered(1));
    const uint64_t listed = log.listVersion();
    // Counted under code 1, yet neither this event nor the paused one may change the list version.
    add(log, numbered(2, 1, true));  // bulk, not asked for
    log.setPaused(true);
    add(log, numbered(3));
    EXPECT_EQ(log.listVersion(), listed);
    log.setPaused(false);
    log.setListBulk(true);
    add(log, numbered(4, 1, true));
    EXPECT_EQ(typesListed(log), (std::vector<int>{1, 4}));
    // All four events count, though two are listed.
    EXPECT_EQ(log.count(1), 4u);
}

TEST(DiagLog, ClearEmptiesListCountersAndAdviceAndAVersionChangeShowsIt) {
    DiagLog log(kTexts);
    const uint64_t v0 = log.version();
    const uint64_t l0 = log.listVersion();
    log.add(numbered(1), nullptr, 0, DiagAdvice::Set, "advice");
    // Versions are compared for change alone; the size of the step is not part of the check.
    EXPECT_NE(log.version(), v0);
    EXPECT_NE(log.listVersion(), l0);
    EXPECT_EQ(log.advice(), "advice");
    const uint64_t v1 = log.version(), l1 = log.listVersion();
    log.clear();
    EXPECT_NE(log.version(), v1);
    EXPECT_NE(log.listVersion(), l1);
    EXPECT_EQ(log.size(), 0);
    EXPECT_EQ(log.count(1), 0u);
    EXPECT_EQ(log.advice(), "");
}

TEST(DiagLog, AdviceIsTheLatestSetAndKeepLeavesIt) {
    DiagLog log(kTexts);
    log.add(numbered(1), nullptr, 0, DiagAdvice::Set, "first");
    log.add(numbered(2), nullptr, 0, DiagAdvice::Set, "second");
    // With the advice argument left out, "second" must survive; taking it away needs an explicit
    // Clear.
    log.add(numbered(3), nullptr, 0);
    EXPECT_EQ(log.advice(), "second");
    log.add(numbered(4), nullptr, 0, DiagAdvice::Clear);
    EXPECT_EQ(log.advice(), "");
}

TEST(DiagLog, CopyTextIsTheColumnsAndTheHexOfEachRowWithCrlf) {
    DiagLog log(kTexts);
    add(log, numbered(7, 2), {0x51, 0x4B, 0x00, 0xFF});
    DiagEvent out = numbered(8, 0);
    out.dir = DiagDir::Out;
    add(log, out, {});
    // Rows come out in the order asked for, newest first here, and the missing row 9 adds no line.
    const std::string text = log.copyText({1, 0, 9});  // rows as selected; 9 is none
    const std::string time = diagTimeText(5'123'000);
    EXPECT_EQ(text, time + "\t发\t127.0.0.1:4099\tT8\t0\tR0\t\r\n" + time +
                        "\t收\t127.0.0.1:4099\tT7\t4\tR2\t51 4B 00 FF\r\n");
    EXPECT_EQ(log.columns(0),
              (std::vector<std::string>{time, "收", "127.0.0.1:4099", "T7", "4", "R2"}));
    // A row that does not exist still gives the full number of columns, each empty.
    EXPECT_EQ(log.columns(5), std::vector<std::string>(DIAG_COLUMNS));
}

TEST(DiagLog, TimeTextHasMillisecondsAndSurvivesTimesBefore1970) {
    // Seconds and milliseconds do not depend on the time zone.
    EXPECT_EQ(diagTimeText(5'123'999).substr(5), ":05.123");
    // One millisecond before the epoch must round down to second 59 of the minute before; plain
    // division with a negative remainder would not give that. The substr(5) skips hours and
    // minutes, which the time zone can change.
    EXPECT_EQ(diagTimeText(-1'000).substr(5), ":59.999");
    EXPECT_EQ(diagTimeText(5'123'999).size(), 12u);
}

TEST(DiagLog, HexAndAddressTexts) {
    EXPECT_EQ(diagHexText({}), "");
    EXPECT_EQ(diagHexText({0x0A}), "0A");
    EXPECT_EQ(diagHexText({0x00, 0xAB, 0x7F}), "00 AB 7F");
    EXPECT_EQ(diagAddressText(0xC0A801C3, 8800), "192.168.1.195:8800");
    EXPECT_EQ(diagAddressText(0xFFFFFFFF, 65535), "255.255.255.255:65535");
}

TEST(DiagLog, AddsFromTwoThreadsWhileTheWindowReads) {
    DiagLog log(kTexts);
    auto writer = [&log] {
        const std::vector<uint8_t> bytes(40, 0x55);
        for (int n = 0; n < 3000; ++n) log.add(numbered(n % 256), bytes.data(), bytes.size());
    };
    std::thread a(writer), b(writer);
    // While the log is still empty, size() - 1 is -1, so the reader may also ask for a row that
    // does not exist. The ring can move between size() and the copy.
    for (int n = 0; n < 200; ++n) log.copyText({0, log.size() - 1});
    a.join();
    b.join();
    // Two writers of 3000 events each: a lost update of the counter would leave less than 6000.
    EXPECT_EQ(log.count(1), 6000u);
    EXPECT_EQ(log.size(), DIAG_LOG_CAPACITY);
}

// An event told apart by its time.
DiagEvent stamped(int n, bool bulk = false) {
    DiagEvent e = numbered(n % 256, 1, bulk);
    // Types repeat every 256 events; the time stays unique.
    e.timeUs = n;
    return e;
}

// A selection stays on its events while new ones push the full ring on, and
// is gone once they leave it; a clear ends it and no later event takes an
// old number.
TEST(DiagLog, ASelectionStaysOnItsEventsUntilTheyLeaveTheRing) {
    DiagLog log(kTexts);
    int n = 0;
    for (; n < DIAG_LOG_CAPACITY; ++n) add(log, stamped(n));
    const std::vector<uint64_t> seqs = diagSeqsOf({DIAG_LOG_CAPACITY - 1, 1000}, log.span());
    add(log, stamped(n++));
    // One listed event into a full ring moves each row down by one: 1000 becomes 999.
    EXPECT_EQ(diagRowsOf(seqs, log.span()), (std::vector<int>{DIAG_LOG_CAPACITY - 2, 999}));
    DiagEvent e;
    ASSERT_TRUE(log.eventOf(seqs[0], &e));
    EXPECT_EQ(e.timeUs, DIAG_LOG_CAPACITY - 1);
    EXPECT_EQ(log.copyTextOf(seqs), log.copyText({DIAG_LOG_CAPACITY - 2, 999}));
    // Events counted but not listed move nothing.
    log.setPaused(true);
    add(log, stamped(n++));
    log.setPaused(false);
    add(log, stamped(n++, true));
    EXPECT_EQ(diagRowsOf(seqs, log.span()), (std::vector<int>{DIAG_LOG_CAPACITY - 2, 999}));

    for (int i = 0; i < 1000; ++i) add(log, stamped(n++));
    // A thousand more listed events take row CAPACITY - 2 to CAPACITY - 1002, and row 999 to -1,
    // which is out of the ring.
    EXPECT_EQ(diagRowsOf(seqs, log.span()), (std::vector<int>{DIAG_LOG_CAPACITY - 1002}));
    EXPECT_FALSE(log.eventOf(seqs[1], &e));
    EXPECT_EQ(log.copyTextOf(seqs), log.copyText({DIAG_LOG_CAPACITY - 1002}));

    log.clear();
    EXPECT_TRUE(diagRowsOf(seqs, log.span()).empty());
    // The ring is full again, so the old row positions exist; the selection stays empty because
    // numbering did not restart at the clear.
    for (int i = 0; i < DIAG_LOG_CAPACITY; ++i) add(log, stamped(n++));
    EXPECT_TRUE(diagRowsOf(seqs, log.span()).empty());
    EXPECT_EQ(log.copyTextOf(seqs), "");
    EXPECT_TRUE(diagSeqsOf({-1, DIAG_LOG_CAPACITY}, log.span()).empty());
}

#ifdef HARLOWEN_PROPERTIES
// Whatever comes after a selection, its rows hold the events selected, and
// only the ones that left the ring are missing.
RC_GTEST_PROP(DiagLogLaws, ASelectionsRowsHoldTheEventsSelected, ()) {
    DiagLog log(kTexts);
    int n = 0;
    // Starts at 1 so that the span is not empty and the row generator below has a range to draw
    // from.
    const int before = *rc::gen::inRange(1, 2 * DIAG_LOG_CAPACITY);
    for (; n < before; ++n) add(log, stamped(n));
    const DiagSpan then = log.span();
    // Rows may repeat and come in any order; the checks below rely on that order being kept.
    const auto rows = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, then.size));
    std::vector<int64_t> times;
    DiagEvent e;
    for (int row : rows) {
        RC_ASSERT(log.event(row, &e));
        times.push_back(e.timeUs);
    }
    const std::vector<uint64_t> seqs = diagSeqsOf(rows, then);
    const int after = *rc::gen::inRange(0, 2 * DIAG_LOG_CAPACITY);
    for (int i = 0; i < after; ++i, ++n) add(log, stamped(n, i % 3 == 0));
    const std::vector<int> now = diagRowsOf(seqs, log.span());
    // Walks the surviving rows in step with the selection; it advances just for events still in
    // the ring, so it must end at now.size().
    size_t k = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        if (log.eventOf(seqs[i], &e)) {
            RC_ASSERT(k < now.size());
            RC_ASSERT(e.timeUs == times[i]);
            DiagEvent atRow;
            RC_ASSERT(log.event(now[k++], &atRow));
            RC_ASSERT(atRow.timeUs == times[i]);
        }
    }
    RC_ASSERT(k == now.size());
    // Every third event from i = 0 is bulk and not listed. With after = 7 those are 0, 3 and 6, (7
    // + 2) / 3 = 3, which leaves 4 listed.
    const int listedAfter = after - (after + 2) / 3;
    // The newest row then had distance 1 from the end, and a row survives while its distance is at
    // most kept. Below 1, kept means that none survive.
    const int kept = DIAG_LOG_CAPACITY - listedAfter;  // rows of then still listed
    for (size_t i = 0; i < rows.size(); ++i)
        RC_ASSERT(log.eventOf(seqs[i], &e) == (then.size - rows[i] <= kept));
}

RC_GTEST_PROP(DiagLogLaws, TheListIsTheLastListedEventsInOrder, ()) {
    const auto count = *rc::gen::inRange(0, 2 * DIAG_LOG_CAPACITY + 10);
    // A value of 1 makes every event bulk, so the empty list is covered too.
    const auto bulkEvery = *rc::gen::inRange(1, 7);
    DiagLog log(kTexts);
    std::vector<int> listed;
    for (int n = 0; n < count; ++n) {
        const bool bulk = n % bulkEvery == 0;
        add(log, numbered(n % 256, 1, bulk), std::vector<uint8_t>(size_t(n % 5), uint8_t(n)));
        if (!bulk) listed.push_back(n % 256);
    }
    // The model drops its oldest entries as the ring does, leaving the last CAPACITY listed types.
    if (int(listed.size()) > DIAG_LOG_CAPACITY)
        listed.erase(listed.begin(), listed.end() - DIAG_LOG_CAPACITY);
    RC_ASSERT(typesListed(log) == listed);
    RC_ASSERT(log.count(1) == uint64_t(count));
    DiagEvent last;
    if (!listed.empty()) {
        RC_ASSERT(log.event(log.size() - 1, &last));
        // Events carry n % 5 bytes, so more than 4 would mean bytes left from another event.
        RC_ASSERT(int(last.bytes.size()) <= 4);
    }
}
#endif

}  // namespace
