/*
 * Checks how tag rows and link states become events, and how events become lines of JSON in a
 * file. The first tests feed hand-made rows and states to the change detection, the next one
 * drives it from the real tag registry, and the last group writes real files. Detection depends on
 * what earlier calls left behind, so the order of calls within a test is part of what is tested.
 * The clock source, the registry and the shared log outlive a single test, so tests that use them
 * reset, restore or close them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "eventLog.h"
#include "fileText.h"

#include "tagClock.h"
#include "tagRegistry.h"

namespace {

// Only the second varies. The last field is the UTC offset in minutes: 480 prints as +08:00, so
// at(9) becomes 2026-12-16T20:00:09+08:00.
TagTime at(int second) { return TagTime{2026, 12, 16, 20, 0, uint8_t(second), 480}; }

// Expiry is carried by the distance field alone: an expired row holds TAG_DISTANCE_EXPIRED, any
// other an ordinary 100.
TagRow row(int32_t substation, uint32_t tagId, bool expired, int first, int last) {
    TagRow r{};
    r.substation = substation;
    r.tagId = tagId;
    r.distanceCm = expired ? TAG_DISTANCE_EXPIRED : 100;
    r.firstSeen = at(first);
    r.lastSeen = at(last);
    return r;
}

// Shortens events to kind, substation/tag and second. In "2026-12-16 20:00:02" the seconds start
// at index 17, so the result reads like "tagSeen 0/5 02;".
std::string told(const std::vector<TagEvent>& events) {
    std::string s;
    for (const TagEvent& e : events) {
        s += std::string(tagEventName(e.kind)) + " " + std::to_string(e.substation) + "/" +
             std::to_string(e.tagId) + " " + tagTimeText(e.time).substr(17, 2) + ";";
    }
    return s;
}

TEST(TagEvents, FirstSeenExpiredAndBackOncePerChange) {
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
    // Kept across all ticks, since each expected text is the difference from the tick before. A
    // first sighting carries the row's firstSeen (01 at tick 2), an expiry the time of the look
    // (40). A tag first met already expired gives both events, as 2/9 does at tick 50.
    TagSeenStates seen;
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.now);
        EXPECT_EQ(told(tagEvents(t.rows, at(t.now), seen)), t.events);
    }
}

std::string lines(const std::vector<nlohmann::json>& events) {
    std::string s;
    for (const nlohmann::json& e : events) s += e.dump() + "\n";
    return s;
}

TEST(EventWatch, LoginSubstationsAndTagsAsTheLinesSayThem) {
    EventWatch watch;
    std::vector<nlohmann::json> out;
    uint8_t states[3] = {2, 2, 2};
    // A fresh link: nothing to tell.
    watch.link(0, states, 3, at(1), out);
    EXPECT_EQ(lines(out), "");
    states[1] = 0;
    watch.link(1, states, 3, at(2), out);
    // The same login and states a second later add no line, which is why the login and substations
    // lines both carry second 02.
    watch.link(1, states, 3, at(3), out);
    watch.tags({row(1, 7, false, 3, 3)}, 1, at(4), out);
    watch.link(0, states, 3, at(5), out);
    EXPECT_EQ(lines(out),
              "{\"event\":\"login\",\"time\":\"2026-12-16T20:00:02+08:00\"}\n"
              "{\"event\":\"substations\",\"states\":[2,0,2],"
              "\"time\":\"2026-12-16T20:00:02+08:00\"}\n"
              "{\"event\":\"tagSeen\",\"substation\":1,\"tagId\":7,"
              "\"time\":\"2026-12-16T20:00:03+08:00\"}\n"
              "{\"event\":\"logout\",\"time\":\"2026-12-16T20:00:05+08:00\"}\n");
}

TEST(EventWatch, ProgramEndingWhileLoggedInClosesTheLogin) {
    EventWatch watch;
    std::vector<nlohmann::json> out;
    watch.close(at(1), out);  // never logged in: nothing to close
    // Feeds only the login flag, without substation states, so no substations line is expected.
    watch.login(1, at(2), out);
    watch.close(at(3), out);
    watch.close(at(4), out);  // once
    EXPECT_EQ(lines(out),
              "{\"event\":\"login\",\"time\":\"2026-12-16T20:00:02+08:00\"}\n"
              "{\"event\":\"logout\",\"reason\":\"programEnd\","
              "\"time\":\"2026-12-16T20:00:03+08:00\"}\n");
    out.clear();
    watch.login(1, at(5), out);
    watch.login(0, at(6), out);
    watch.close(at(7), out);  // logged out already: the plain logout stands
    // The two events are the login and the plain logout; close() added none.
    EXPECT_EQ(out.size(), 2u);
}

// A global that fixedClock() reads, so the test can move time between calls without installing a
// new source.
TagTime clockNow;
TagTime fixedClock() { return clockNow; }

// The table emptied between two looks (Start, or the reader logging in again
// while logged in): said once; what is heard after it is new, what is not has
// left the watch. Ageing and Stop empty nothing.
TEST(EventWatch, FollowsTheTableWhenItIsEmptied) {
    tagClockSetSource(fixedClock);
    // The registry is shared by the whole process, so it is emptied before the watch takes its
    // first look.
    tagRegistryInit();
    tagRegistryReset();
    EventWatch watch;
    std::vector<TagRow> rows;
    std::vector<nlohmann::json> out;
    // One look sets the clock, takes the rows together with the emptied count and passes both to
    // the watch. Clearing out afterwards makes each result hold only the lines of that look.
    auto look = [&](int second) {
        clockNow = at(second);
        const uint32_t emptied = tagRegistrySnapshot(rows);
        watch.tags(rows, emptied, at(second), out);
        std::string s = lines(out);
        out.clear();
        return s;
    };
    auto heard = [](int second, int32_t substation, uint32_t tagId) {
        // The clock is set before the update because the registry stamps the tag from it: heard at
        // 1 and looked at at 2, the tag is told with second 01.
        clockNow = at(second);
        tagRegistryUpdate(tagId, substation, 0, -40, nullptr, 0);
    };
    heard(1, 0, 5);
    heard(1, 1, 6);
    EXPECT_EQ(look(2),
              "{\"event\":\"tagSeen\",\"substation\":0,\"tagId\":5,"
              "\"time\":\"2026-12-16T20:00:01+08:00\"}\n"
              "{\"event\":\"tagSeen\",\"substation\":1,\"tagId\":6,"
              "\"time\":\"2026-12-16T20:00:01+08:00\"}\n");
    tagRegistryAge(0);
    tagRegistryFreeze(0);
    EXPECT_EQ(look(3), "");

    // After the reset only tag 5 is heard again. The look at 5 tells the clearing with its own
    // time, then tag 5 as new with second 04.
    tagRegistryReset();
    heard(4, 0, 5);
    EXPECT_EQ(look(5),
              u8"{\"event\":\"tagsCleared\",\"message\":\"标签列表已清空\","
              "\"time\":\"2026-12-16T20:00:05+08:00\"}\n"
              "{\"event\":\"tagSeen\",\"substation\":0,\"tagId\":5,"
              "\"time\":\"2026-12-16T20:00:04+08:00\"}\n");
    // Tag 6 was dropped with the old table, so hearing it again gives tagSeen and not tagBack.
    heard(6, 1, 6);
    EXPECT_EQ(look(7),
              "{\"event\":\"tagSeen\",\"substation\":1,\"tagId\":6,"
              "\"time\":\"2026-12-16T20:00:06+08:00\"}\n");
    tagClockSetSource(nullptr);
}

namespace fs = std::filesystem;

class EventLogFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the file name, which keeps the tests of this fixture off each
        // other's files.
        path = fs::temp_directory_path() /
               ("eventlog-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
        // The log appends, so a file left by an earlier run would add lines to the comparison.
        fs::remove(path);
    }
    void TearDown() override {
        // The shared log outlives the test, and Windows often refuses to remove a file that is
        // still open.
        eventLogShared().close();
        fs::remove(path);
    }
    fs::path path;
};

TEST_F(EventLogFile, AppendsWholeLinesAndAnyEventThroughTheOneEntryPoint) {
    // The temporary stream closes at the end of this statement, so its line is in the file before
    // the log opens it.
    std::ofstream(path, std::ios::binary) << "earlier\n";
    EventLog& log = eventLogShared();
    eventLogRecord({{"event", "dropped"}});  // off: nothing written, nothing failed
    ASSERT_TRUE(log.open(path.string()));
    EXPECT_TRUE(log.on());
    TagClockSource fixed = [] { return at(9); };
    tagClockSetSource(fixed);
    eventLogRecord({{"event", "callAnswer"}, {"tagId", 5}});
    // An event that brings its own time keeps it; the one before had none and gets the clock's.
    eventLogRecord({{"event", "kept"}, {"time", "given"}});
    eventLogRecord("not an object");
    tagClockSetSource(nullptr);
    // Bytes that are not UTF-8 still make a line.
    EXPECT_TRUE(log.write({{"event", "sms"}, {"text", "\xC4\xE3"}}));
    log.close();
    EXPECT_FALSE(log.on());
    EXPECT_FALSE(log.takeFailure());
    // The plain string left no line. The bytes C4 and E3 each became U+FFFD, written as EF BF BD.
    EXPECT_EQ(fileText(path),
              "earlier\n"
              "{\"event\":\"callAnswer\",\"tagId\":5,\"time\":\"2026-12-16T20:00:09+08:00\"}\n"
              "{\"event\":\"kept\",\"time\":\"given\"}\n"
              "{\"event\":\"sms\",\"text\":\"\xEF\xBF\xBD\xEF\xBF\xBD\"}\n");
}

TEST_F(EventLogFile, UnopenableAndUnwritableFilesTurnTheLogOffOnce) {
    EventLog log;
    EXPECT_FALSE(log.open((path / "no such folder" / "x.log").string()));
    EXPECT_FALSE(log.on());
    EXPECT_FALSE(log.write({{"event", "x"}}));
    // A failed open is told by its return value only; takeFailure() stays false.
    EXPECT_FALSE(log.takeFailure());
#ifdef __linux__
    // Every write to this device fails for want of space.
    ASSERT_TRUE(log.open("/dev/full"));
    EXPECT_FALSE(log.write({{"event", "x"}}));
    EXPECT_FALSE(log.on());
    // Taking the failure also clears it, so the second call gives false. The log is off by then,
    // and a further write returns false without raising a new failure.
    EXPECT_TRUE(log.takeFailure());
    EXPECT_FALSE(log.takeFailure());
    EXPECT_FALSE(log.write({{"event", "x"}}));
    EXPECT_FALSE(log.takeFailure());
#endif
}

// The link's answers will be logged from its receive thread while the user
// interface logs its own: lines longer than a stdio buffer never interleave.
TEST_F(EventLogFile, LinesFromSeveralThreadsStayWhole) {
    EventLog log;
    ASSERT_TRUE(log.open(path.string()));
    const std::string pad(5000, 'x');
    std::vector<std::thread> writers;
    for (int k = 0; k < 4; ++k) {
        // k is captured by value because the loop changes it while threads run. The log and pad
        // are captured by reference and outlive the threads, which are joined below.
        writers.emplace_back([&, k] {
            for (int i = 0; i < 50; ++i) log.write({{"event", "t"}, {"k", k}, {"pad", pad}});
        });
    }
    for (std::thread& t : writers) t.join();
    log.close();
    const std::string text = fileText(path);
    // The pattern for every line, built with k as 0. The values 0 to 3 are one digit each, so all
    // lines have this length.
    const std::string whole = nlohmann::json({{"event", "t"}, {"k", 0}, {"pad", pad}}).dump();
    int lines = 0;
    for (size_t at = 0; at < text.size(); ++lines) {
        const size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        std::string line = text.substr(at, end - at);
        ASSERT_EQ(line.size(), whole.size()) << lines;
        // The text "k": with its quotes is four characters long, so +4 lands on the digit. Setting
        // it to 0 lets one comparison serve all four threads.
        line[line.find("\"k\":") + 4] = '0';
        EXPECT_EQ(line, whole) << lines;
        at = end + 1;
    }
    // Four threads with 50 lines each.
    EXPECT_EQ(lines, 200);
}

}  // namespace
