/*
 * Feeds cliTagEvents a run of table snapshots and compares the events it returns, flattened into
 * one string, with what changed since the snapshot before. The seen states carry over from tick to
 * tick, so the order of the ticks matters.
 */
#include "cliEvents.h"

#include <gtest/gtest.h>

#include <string>

#include "tagClock.h"

namespace {

TagTime at(int second) { return TagTime{2026, 12, 16, 20, 0, uint8_t(second), 480}; }

TagRow row(int32_t substation, uint32_t tagId, bool expired, int first, int last) {
    TagRow r{};
    r.substation = substation;
    r.tagId = tagId;
    r.distanceCm = expired ? TAG_DISTANCE_EXPIRED : 100;
    r.firstSeen = at(first);
    r.lastSeen = at(last);
    return r;
}

std::string told(const std::vector<CliTagEvent>& events) {
    std::string s;
    for (const CliTagEvent& e : events) {
        // Characters 17 and 18 of the time text are the seconds, so a row with at(3) is told as
        // 03.
        s += std::string(cliTagEventName(e.kind)) + " " + std::to_string(e.substation) + "/" +
             std::to_string(e.tagId) + " " + tagTimeText(e.time).substr(17, 2) + ";";
    }
    return s;
}

TEST(CliEvents, FirstSeenExpiredAndBackOncePerChange) {
    struct {
        int now;
        std::vector<TagRow> rows;
        const char* events;
    } ticks[] = {
        {1, {}, ""},
        {2, {row(0, 5, false, 1, 2)}, "tagSeen 0/5 01;"},
        {3, {row(0, 5, false, 1, 3), row(1, 5, false, 3, 3)}, "tagSeen 1/5 03;"},
        {40, {row(0, 5, true, 1, 3), row(1, 5, false, 3, 39)}, "tagExpired 0/5 40;"},
        {41, {row(0, 5, true, 1, 3), row(1, 5, false, 3, 40)}, ""},
        {42, {row(0, 5, false, 1, 42), row(1, 5, false, 3, 40)}, "tagBack 0/5 42;"},
        {50,
         {row(0, 5, false, 1, 50), row(1, 5, false, 3, 40), row(2, 9, true, 4, 4)},
         "tagSeen 2/9 04;tagExpired 2/9 50;"},
    };
    // One object serves the whole run: with a fresh one per tick, 0/5 would be told as tagSeen
    // again at second 3.
    CliSeenStates seen;
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.now);
        EXPECT_EQ(told(cliTagEvents(t.rows, at(t.now), seen)), t.events);
    }
}

}  // namespace
