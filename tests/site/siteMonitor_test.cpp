/*
 * Drives a SiteMonitor with the calls the links would make, at made-up times counted from T0, and
 * checks what it tells: the event lines, the view, the record and the feed. Calls such as
 * readerIn, readerOut and dropped change the monitor's state and queue events; poll, tick and end
 * then append the queued events to the caller's list, and view gives a snapshot of the state. The
 * later tests attach a record writer or a feed publisher and check that these outlets agree with
 * the event lines. The last test makes the calls from one thread while another ticks.
 */
#include "siteMonitor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "feedPublisher.h"
#include "siteRecord.h"
#include "siteRecordWriter.h"
#include "siteReport.h"
#include "tagClock.h"
#include "tagRegistry.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A report as the links hand it on: to the reader's registry (an observer of
// its link) and to the monitor.
void report(SiteMonitor& m, const std::string& name, const SiteTagReport& r, int64_t timeMs) {
    // The registry is looked up again for each report instead of being kept by the caller. A name
    // outside the site yields none, but its report still goes to tagReport, so the monitor's own
    // handling of strange names is exercised too.
    if (TagRegistry* registry = m.registry(name))
        registry->update(r.tagId, r.substation, r.state, r.rssi, r.extra, r.extraLen);
    m.tagReport(name, r, timeMs);
}

// The third name begins with the terminal's clear-screen sequence, ESC [ 2 J. It shows that a
// control byte in a reader's name survives in the view, is escaped in JSON and is encoded in feed
// topics.
Site threeReaders() {
    Site s;
    s.name = "三号矿井";
    s.secretsFile = "secrets.json";
    s.readers = {{"dev001", "一号巷道口", {}, {}},
                 {"dev002", "二号巷道口", {}, {}},
                 {"\x1b[2J西门", "西门", {}, {}}};
    return s;
}

// A whole minute as well as a whole second, so T0 + 60000 starts the next minute in the record and
// the expected minutes can be written as T0 / 1000 + 60 and so on.
constexpr int64_t T0 = 1765886400000;  // 2025-12-16T20:00:00+08:00

// Event times at UTC+8, whatever zone the test runs in.
SiteMonitorOutputs at8(SiteRecordWriter* record = nullptr, FeedPublisher* feed = nullptr) {
    // Builds the monitor's outputs; a null record or feed leaves that outlet out. The caller keeps
    // ownership of both, so they must outlive the monitor.
    SiteMonitorOutputs o;
    o.record = record;
    o.feed = feed;
    o.localTime = [](int64_t ms) {
        // Seconds since midnight, with T0 standing at 20:00. T0 + 40000 gives 72040, which splits
        // into 20, 0 and 40. Milliseconds are cut off, and the fixed date holds for less than four
        // hours after T0.
        const int64_t s = (ms - T0) / 1000 + 20 * 3600;  // the same day
        return TagTime{2025, 12, 16, uint8_t(s / 3600 % 24), uint8_t(s / 60 % 60), uint8_t(s % 60),
                       480};
    };
    return o;
}

std::vector<std::string> kinds(const std::vector<json>& events) {
    std::vector<std::string> k;
    // An event without a kind becomes an empty text, which shows up in the comparison instead of
    // throwing.
    for (const json& e : events) k.push_back(e.value("event", ""));
    return k;
}

// The result refers into the view, so a named view must outlive it. Calling it on a temporary, as
// in rowOf(m.view(), "dev001").tags, works because the temporary lives to the end of the whole
// expression.
const SiteReaderRow& rowOf(const SiteView& v, const std::string& name) {
    for (const SiteReaderRow& r : v.readers)
        if (r.name == name) return r;
    // Static, so that the reference stays valid after the failure is noted and the test can go on
    // to its other checks.
    static SiteReaderRow none;
    ADD_FAILURE() << name << " not in the view";
    return none;
}

// One call the links make.
struct Step {
    enum { In, Out, End } what;
    std::string name;
    std::string address;
    SiteOutReason why = SiteOutReason::TimeOut;
};

// Plays short call sequences against a new monitor each time and compares both the events told and
// the final row of dev001. The two must agree on how many sessions there were and why they ended,
// even when a logout is reported twice or not at all.
TEST(SiteMonitor, StatesAndReasonsOfEachLoginSession) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        SiteReaderState state;
        // Compared just when the final state is Out, so the cases ending in another state leave it
        // at a default.
        SiteOutReason reason;
        int64_t logins;
        std::string address;
        std::vector<std::string> events;
        std::vector<std::string> reasons;  // of the readerOut events
        // Steps count from 1, and 0 stands for the start of the run. In the case told out twice, 2
        // means the row must keep T0 + 2000, the time of the first logout, although the second
        // came at T0 + 3000.
        int since = -1;                    // the step of the last change; -1 the last step
    };
    const std::string a1 = "127.0.0.1:40001", a2 = "127.0.0.1:40002";
    const std::vector<Case> cases = {
        {"never seen", {}, SiteReaderState::Never, SiteOutReason::TimeOut, 0, "", {}, {}, 0},
        {"logged in", {{Step::In, "dev001", a1}}, SiteReaderState::In, {}, 1, a1, {"readerIn"}, {}},
        {"timed out",
         {{Step::In, "dev001", a1}, {Step::Out, "dev001", "", SiteOutReason::TimeOut}},
         SiteReaderState::Out,
         SiteOutReason::TimeOut,
         1,
         a1,
         {"readerIn", "readerOut"},
         {"time-out"}},
        {"out told twice ends one session",
         {{Step::In, "dev001", a1},
          {Step::Out, "dev001", "", SiteOutReason::LoggedInAgain},
          {Step::Out, "dev001", "", SiteOutReason::TimeOut}},
         SiteReaderState::Out,
         SiteOutReason::LoggedInAgain,
         1,
         a1,
         {"readerIn", "readerOut"},
         {"logged in again"},
         2},
        {"logged in again from a new address, the old session untold",
         {{Step::In, "dev001", a1}, {Step::In, "dev001", a2}},
         SiteReaderState::In,
         {},
         2,
         a2,
         {"readerIn", "readerOut", "readerIn"},
         {"logged in again"}},
        {"back after a time-out",
         {{Step::In, "dev001", a1},
          {Step::Out, "dev001", "", SiteOutReason::TimeOut},
          {Step::In, "dev001", a2}},
         SiteReaderState::In,
         {},
         2,
         a2,
         {"readerIn", "readerOut", "readerIn"},
         {"time-out"}},
        {"out before ever in",
         {{Step::Out, "dev001", ""}},
         SiteReaderState::Never,
         {},
         0,
         "",
         {},
         {},
         0},
        {"the run ends with it in",
         {{Step::In, "dev001", a1}, {Step::End, "", ""}},
         SiteReaderState::Out,
         SiteOutReason::RunEnded,
         1,
         a1,
         {"readerIn", "readerOut"},
         {"run ended"}},
        {"a name not in the site changes nothing",
         {{Step::In, "dev099", a1}, {Step::Out, "dev099", ""}},
         SiteReaderState::Never,
         {},
         0,
         "",
         {},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SiteMonitor m(threeReaders(), T0, at8());
        std::vector<json> events;
        int64_t t = T0;
        for (const Step& s : c.steps) {
            // Time moves on before the step is made, so step k happens at T0 + 1000 * k, which the
            // check of sinceMs relies on.
            t += 1000;
            if (s.what == Step::In) m.readerIn(s.name, s.address, t);
            if (s.what == Step::Out) m.readerOut(s.name, s.why, t);
            if (s.what == Step::End) m.end(t, events);
        }
        // Collects what is still queued. After an End step the list already holds the events that
        // end gave out, so a repeat of them here would fail the comparison below.
        m.poll(events);
        EXPECT_EQ(kinds(events), c.events);
        std::vector<std::string> reasons;
        for (const json& e : events) {
            // Every case acts on dev001 or on a name outside the site, so any other name in an
            // event is a mix-up.
            EXPECT_EQ(e.value("reader", ""), "dev001") << e.dump();
            EXPECT_EQ(e.value("time", "").substr(0, 11), "2025-12-16T") << e.dump();
            if (e["event"] == "readerOut") reasons.push_back(e.value("reason", ""));
        }
        EXPECT_EQ(reasons, c.reasons);
        const SiteView v = m.view();
        const SiteReaderRow& r = rowOf(v, "dev001");
        EXPECT_EQ(r.state, c.state);
        if (c.state == SiteReaderState::Out) {
            EXPECT_EQ(r.reason, c.reason);
        }
        EXPECT_EQ(r.logins, c.logins);
        EXPECT_EQ(r.address, c.address);
        EXPECT_EQ(r.sinceMs, c.since < 0 ? t : T0 + 1000 * c.since);
        // The other two readers are left alone, so they stay in the never count and the three
        // counts add up to the size of the site.
        EXPECT_EQ(v.in + v.out + v.never, 3);
        EXPECT_EQ(v.never, 2 + (c.state == SiteReaderState::Never ? 1 : 0));
    }
}

// Repeats from the same name and address are folded into one entry with a counter, while a new
// port counts as a new address. That keeps a reader that goes on retrying from filling the event
// list.
TEST(SiteMonitor, UnknownNamesAreToldOnceForEachAddressAndCounted) {
    SiteMonitor m(threeReaders(), T0, at8());
    m.unknownReader("dev099", "127.0.0.1:5000", T0 + 1000);
    m.unknownReader("dev099", "127.0.0.1:5000", T0 + 4000);
    m.unknownReader("dev099", "127.0.0.1:5001", T0 + 5000);
    // The byte ff cannot occur in valid UTF-8, and the JSON library throws when it dumps such a
    // string. The monitor therefore has to turn it into the four visible characters \xff before
    // the event is built.
    m.unknownReader("bad\xff\x1b", "127.0.0.1:5002", T0 + 6000);
    std::vector<json> events;
    m.poll(events);
    ASSERT_EQ(kinds(events),
              (std::vector<std::string>{"unknownReader", "unknownReader", "unknownReader"}));
    EXPECT_EQ(events[0]["reader"], "dev099");
    EXPECT_EQ(events[0]["address"], "127.0.0.1:5000");
    EXPECT_EQ(events[0]["time"], "2025-12-16T20:00:01+08:00");
    EXPECT_EQ(events[2]["reader"], "bad\\xff\x1b");  // JSON escapes the control byte itself
    EXPECT_NO_THROW(events[2].dump());

    const SiteView v = m.view();
    ASSERT_EQ(v.unknown.size(), 3u);
    EXPECT_EQ(v.unknown[0].name, "dev099");
    EXPECT_EQ(v.unknown[0].times, 2);
    // The first time stays at the first attempt while the last time moves on, so the two span all
    // attempts from this address.
    EXPECT_EQ(v.unknown[0].firstMs, T0 + 1000);
    EXPECT_EQ(v.unknown[0].lastMs, T0 + 4000);
    EXPECT_EQ(v.unknown[1].address, "127.0.0.1:5001");
    EXPECT_EQ(v.never, 3);  // an unknown name is no reader of the site
}

// Feeds two readers different mixes of reports, expired tags and drops, so that a count credited
// to the wrong row shows. It then checks that the rate covers one tick, that the totals carry on,
// and that a new login empties the tag table.
TEST(SiteMonitor, CountsReportsDropsAndTagsOfEachReader) {
    SiteMonitor m(threeReaders(), T0, at8());
    m.readerIn("dev001", "127.0.0.1:40001", T0 + 100);
    m.readerIn("dev002", "127.0.0.1:40002", T0 + 200);
    // Thirty reports over three tags, 1001 to 1003, one millisecond apart. The last is at T0 +
    // 329, which is the lastHeardMs expected below.
    for (int i = 0; i < 30; ++i)
        report(m, "dev001", {uint32_t(1001 + i % 3), 0, 0, int8_t(-50), nullptr, 0}, T0 + 300 + i);
    report(m, "dev002", {2001, 1, 0, int8_t(-70), nullptr, 0}, T0 + 400);
    // dev002's tag unheard past its ageing: expired, still in the table.
    for (int i = 0; i <= TAG_AGEING_START; ++i) m.registry("dev002")->age();
    report(m, "dev099", {9999, 1, 0, -50, nullptr, 0}, T0 + 400);  // not in the site
    // Hearing from a reader without a tag report also moves its last-heard time, here from T0 +
    // 400 to T0 + 900.
    m.heard("dev002", T0 + 900);
    // The drop is later than dev001's last report, yet lastHeardMs must stay at T0 + 329: a
    // dropped datagram does not count as hearing the reader.
    m.dropped("dev001", "127.0.0.1:40001", "crc", T0 + 500);
    m.dropped("dev099", "127.0.0.1:5000", "name refused", T0 + 500);
    // Drops without a name and drops under a name outside the site go into one shared count, hence
    // otherDrops is 2.
    m.dropped("", "127.0.0.1:5000", "magic", T0 + 500);
    m.kernelDrops(7, T0 + 600);
    m.kernelDrops(5, T0 + 700);  // a count never goes back

    std::vector<json> events;
    m.tick(T0 + 1000, false, events);
    SiteView v = m.view();
    const SiteReaderRow& one = rowOf(v, "dev001");
    EXPECT_EQ(one.reports, 30);
    EXPECT_EQ(one.reportsPerSecond, 30);
    EXPECT_EQ(one.tags, 3);
    EXPECT_EQ(one.drops, 1);
    EXPECT_EQ(one.lastHeardMs, T0 + 329);
    const SiteReaderRow& two = rowOf(v, "dev002");
    EXPECT_EQ(two.tags, 0);
    EXPECT_EQ(two.offline, 1);
    EXPECT_EQ(two.lastHeardMs, T0 + 900);
    // -1 marks a reader that has not been heard, as distinct from any real time.
    EXPECT_EQ(rowOf(v, "\x1b[2J西门").lastHeardMs, -1);
    EXPECT_EQ(v.otherDrops, 2);
    EXPECT_EQ(v.kernelDrops, 7);

    // The next second heard nothing.
    m.tick(T0 + 2000, false, events);
    // The rate is what arrived since the previous tick, so it falls to 0 while the total of 30
    // stands.
    EXPECT_EQ(rowOf(m.view(), "dev001").reportsPerSecond, 0);
    EXPECT_EQ(rowOf(m.view(), "dev001").reports, 30);

    std::vector<TagRow> rows;
    EXPECT_TRUE(m.rows("dev001", rows));
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_FALSE(m.rows("dev099", rows));
    // Puts tag 1002 into a second reader's table, so that find has to return a hit from both, in
    // the order of the site. A substation of -1 searches all of them; 5 matches neither hit.
    report(m, "dev002", {1002, 0, 0, int8_t(-40), nullptr, 0}, T0 + 2100);
    const auto found = m.find(1002, -1);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].first, "dev001");
    EXPECT_EQ(found[1].first, "dev002");
    EXPECT_TRUE(m.find(1002, 5).empty());

    // A reader that logs in again starts a new table.
    m.readerIn("dev001", "127.0.0.1:40009", T0 + 3000);
    EXPECT_EQ(rowOf(m.view(), "dev001").tags, 0);
}

// Checks the order in which one tick hands things out: the queued events in the order of their
// calls, then the tag events, then the tick itself with one entry for each reader of the site.
TEST(SiteMonitor, TickCarriesEachReadersCountsAndTagEventsNameTheirReader) {
    SiteMonitor m(threeReaders(), T0, at8());
    m.readerIn("dev002", "127.0.0.1:40002", T0 + 100);
    report(m, "dev002", {2001, 3, 0, -50, nullptr, 0}, T0 + 200);
    report(m, "dev002", {2002, 3, 0, -50, nullptr, 0}, T0 + 300);
    m.unknownReader("dev099", "127.0.0.1:5000", T0 + 400);
    // One entry for each substation 0..33. Just entry 3 differs from the rest, so a shifted or
    // shortened array would be noticed.
    uint8_t states[34];
    std::fill(std::begin(states), std::end(states), uint8_t(2));
    states[3] = 0;
    m.substations("dev002", states, 34, T0 + 500);
    m.substations("dev002", states, 34, T0 + 600);  // unchanged: not told again
    m.answer("dev002", true, true, T0 + 700);

    std::vector<json> events;
    m.tick(T0 + 1000, true, events);
    EXPECT_EQ(kinds(events),
              (std::vector<std::string>{"readerIn", "unknownReader", "substations", "callAnswer",
                                        "tagSeen", "tagSeen", "tick"}));
    for (const json& e : events)
        if (e["event"] != "tick" && e["event"] != "unknownReader") {
            EXPECT_EQ(e.value("reader", ""), "dev002") << e.dump();
        }
    EXPECT_EQ(events[2]["states"][3], 0);
    EXPECT_EQ(events[4]["tagId"], 2001);
    EXPECT_EQ(events[4]["substation"], 3);

    // Refers into events, so it must not be used after the clear further down.
    const json& tick = events.back();
    EXPECT_EQ(tick["time"], "2025-12-16T20:00:01+08:00");
    EXPECT_EQ(tick["in"], 1);
    EXPECT_EQ(tick["out"], 0);
    EXPECT_EQ(tick["never"], 2);
    EXPECT_EQ(tick["unknown"], 1);
    EXPECT_FALSE(tick.contains("rows"));  // counts, not every row of every table
    ASSERT_EQ(tick["readers"].size(), 3u);
    // Compares the whole object, so a field that is added, lost or renamed fails the test as well
    // as a wrong count. The rate is 2 because both reports fell within the first tick.
    EXPECT_EQ(tick["readers"][1], json::parse(R"({"reader":"dev002","state":"in","tags":2,
        "offline":0,"reportsPerSecond":2,"logins":1,"drops":0})"));
    EXPECT_EQ(tick["readers"][2]["reader"], "\x1b[2J西门");  // JSON escapes it when dumped
    EXPECT_NE(tick.dump().find("\\u001b[2J"), std::string::npos);

    // Nothing new: only the tick.
    events.clear();
    m.tick(T0 + 2000, true, events);
    // The tags are still in the table but were told by the previous tick, and tagSeen must not be
    // repeated for them.
    EXPECT_EQ(kinds(events), std::vector<std::string>{"tick"});
}

// The process id keeps parallel test runs apart and the counter keeps calls within one run apart.
fs::path freshRecord() {
    static int n = 0;
    const fs::path p = fs::temp_directory_path() / ("siteMonitor-" + std::to_string(::getpid()) +
                                                    "-" + std::to_string(n++) + ".sqlite");
    // SQLite keeps its write-ahead log and shared memory beside the database. Leftovers from an
    // earlier process with the same id could otherwise be taken as part of the new file.
    for (const char* end : {"", "-wal", "-shm"}) fs::remove(p.string() + end);
    return p;
}

// What the event lines say of who was in and out and why is what the record keeps.
TEST(SiteMonitor, RecordAgreesWithTheEventLines) {
    const fs::path path = freshRecord();
    const Site site = threeReaders();
    SiteRecord record;
    std::string error;
    ASSERT_TRUE(record.open(path.string(), site, T0, &error)) << error;
    std::vector<json> events;
    {
        // Declared before the monitor, so it is destroyed after it; the monitor holds a plain
        // pointer to the writer.
        SiteRecordWriter writer(record, nullptr, 50);
        SiteMonitor m(site, T0, at8(&writer));
        m.readerIn("dev001", "127.0.0.1:40001", T0 + 1000);
        m.readerIn("dev002", "127.0.0.1:40002", T0 + 1100);
        // The state of 1 is what makes the recorded minute read back with lowBattery set.
        report(m, "dev001", {1001, 0, 1, -60, nullptr, 0}, T0 + 1200);
        m.readerOut("dev002", SiteOutReason::TimeOut, T0 + 61000);
        // No logout was told for dev001's first session, so the monitor must close it as logged in
        // again, in the record as well as in the events.
        m.readerIn("dev001", "127.0.0.1:40003", T0 + 62000);
        m.unknownReader("dev099", "127.0.0.1:5000", T0 + 63000);
        m.dropped("", "127.0.0.1:5000", "name refused", T0 + 63000);
        m.slowedDown("dev002", NetAddr{0x7F000001, 40007}, 5, 30, T0 + 64000);
        // The system gives a running total and the record keeps the growth in each minute. From 0
        // to 12 falls in the minute starting at T0 + 60 s, the repeated 12 adds nothing, and from
        // 12 to 20 puts 8 in the minute starting at T0 + 120 s.
        m.kernelDrops(0, T0 + 1000);
        m.kernelDrops(12, T0 + 65000);
        m.kernelDrops(12, T0 + 66000);
        m.kernelDrops(20, T0 + 125000);
        // Ends dev001's second session, which makes three in all: two of dev001 and one of dev002.
        m.end(T0 + 130000, events);
        writer.flush();
    }
    record.close(T0 + 130000);

    std::vector<SiteSession> sessions;
    ASSERT_TRUE(siteRecordSessions(path.string(), 1, &sessions, &error)) << error;
    std::vector<std::tuple<std::string, std::string, std::string>> fromEvents, fromRecord;
    std::map<std::string, std::string> address;
    for (const json& e : events) {
        if (e["event"] == "readerIn") address[e["reader"]] = e["address"];
        if (e["event"] == "readerOut")
            fromEvents.emplace_back(e["reader"], e["address"], e["reason"]);
    }
    for (const SiteSession& s : sessions) fromRecord.emplace_back(s.reader, s.address, s.reason);
    // Events come in the order sessions ended and the record lists sessions in its own order, so
    // both are sorted to compare their content alone.
    std::sort(fromEvents.begin(), fromEvents.end());
    std::sort(fromRecord.begin(), fromRecord.end());
    EXPECT_EQ(fromEvents, fromRecord);
    EXPECT_EQ(fromRecord.size(), 3u);

    std::vector<SiteTagMinute> tags;
    ASSERT_TRUE(siteRecordTagMinutes(path.string(), 1, &tags, &error)) << error;
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_TRUE(tags[0].lowBattery);
    std::vector<SiteDropMinute> drops;
    ASSERT_TRUE(siteRecordDrops(path.string(), 1, &drops, &error)) << error;
    ASSERT_EQ(drops.size(), 1u);
    // A drop that names no reader is kept under an empty name, not left out.
    EXPECT_EQ(drops[0].reader, "");
    EXPECT_EQ(drops[0].reason, "name refused");

    // The address slowed down and the system's drops by minute, as the report reads them.
    SiteReport report;
    ASSERT_TRUE(siteReportRead(path.string(), 1, &report, &error)) << error;
    ASSERT_EQ(report.slowedDown.size(), 1u);
    EXPECT_EQ(report.slowedDown[0].name, "dev002");
    EXPECT_EQ(report.slowedDown[0].address, "127.0.0.1:40007");
    // The detail is stored as JSON text; parsing it keeps the order of keys and the spacing out of
    // the comparison.
    EXPECT_EQ(json::parse(report.slowedDown[0].detail),
              json::parse(R"({"address":"127.0.0.1:40007","failures":5,"seconds":30})"));
    ASSERT_TRUE(report.kernelDropsRecorded);
    ASSERT_EQ(report.kernelDrops.size(), 2u);
    EXPECT_EQ(report.kernelDrops[0].minute, T0 / 1000 + 60);
    EXPECT_EQ(report.kernelDrops[0].count, 12);
    EXPECT_EQ(report.kernelDrops[1].minute, T0 / 1000 + 120);
    EXPECT_EQ(report.kernelDrops[1].count, 8);
    for (const char* end : {"", "-wal", "-shm"}) fs::remove(path.string() + end);
}

// Checks that repeated slowdowns of one reader at one IP address merge into one entry of the view
// while each call is still told as an event, and that the view's list stays bounded when many
// addresses arrive.
TEST(SiteMonitor, SlowedAddressesAndTheSystemsDropsAreToldAndShown) {
    SiteMonitor m(threeReaders(), T0, at8());
    std::vector<json> events;
    m.tick(T0 + 1000, false, events);
    // Not yet told is kept apart from a true count of zero: -1 in the view and null in JSON until
    // the first call, then 0.
    EXPECT_EQ(m.view().kernelDrops, -1);  // the socket has not told
    EXPECT_TRUE(events.back()["kernelDrops"].is_null());
    m.kernelDrops(0, T0 + 1500);
    EXPECT_EQ(m.view().kernelDrops, 0);

    const uint32_t ip = 0x7F000001;
    m.slowedDown("dev002", NetAddr{ip, 40002}, 5, 30, T0 + 2000);
    m.slowedDown("dev002", NetAddr{ip, 40012}, 10, 60, T0 + 40000);  // a new port: the same address
    m.slowedDown("dev001", NetAddr{ip, 40001}, 5, 30, T0 + 41000);   // another reader
    m.slowedDown("dev099", NetAddr{ip, 40099}, 5, 30, T0 + 42000);   // not in the site: ignored
    events.clear();
    m.tick(T0 + 43000, false, events);
    ASSERT_EQ(kinds(events),
              (std::vector<std::string>{"slowedDown", "slowedDown", "slowedDown", "tick"}));
    // The second call for dev002 must carry its own port, failures and hold; the merging seen in
    // the view does not touch the events.
    EXPECT_EQ(events[1], json::parse(R"({"event":"slowedDown","time":"2025-12-16T20:00:40+08:00",
        "reader":"dev002","address":"127.0.0.1:40012","failures":10,"seconds":60})"));
    const SiteView v = m.view();
    ASSERT_EQ(v.slowed.size(), 2u);
    // The merged entry starts with the first call and takes the rest from the latest. It runs
    // until T0 + 40000 plus 60 s, which is T0 + 100000, and failures is 10, not the sum of 15.
    const SiteSlowedAddress& two = v.slowed[1];
    EXPECT_EQ(two.reader, "dev002");
    EXPECT_EQ(two.address, "127.0.0.1:40012");
    EXPECT_EQ(two.sinceMs, T0 + 2000);
    EXPECT_EQ(two.untilMs, T0 + 100000);
    EXPECT_EQ(two.failures, 10);
    EXPECT_EQ(two.times, 2);

    // A flood of forged addresses: each told, the view's list bounded.
    for (uint32_t i = 0; i < SITE_SLOWED_KEPT; ++i)
        m.slowedDown("dev001", NetAddr{0x0A000000 + i, 1}, 5, 30, T0 + 50000);
    events.clear();
    m.poll(events);
    EXPECT_EQ(events.size(), SITE_SLOWED_KEPT);
    EXPECT_EQ(m.view().slowed.size(), SITE_SLOWED_KEPT);
}

// Empties the queue, so a later call returns just what was published since this one.
std::vector<FeedMessage> takeAll(FeedPublisher& p) {
    std::vector<FeedMessage> out;
    FeedMessage m;
    while (p.take(&m, FeedClock::now())) out.push_back(m);
    return out;
}

TEST(SiteMonitor, FeedHasEachReadersStateEventsAndTags) {
    FeedPublisher feed("三号矿井", 0);
    // Building the monitor already publishes a state for each reader, so that a subscriber learns
    // of readers that have not logged in.
    SiteMonitor m(threeReaders(), T0, at8(nullptr, &feed));
    std::map<std::string, std::string> retained;
    // Keeps the last retained payload of each topic, as an MQTT broker would.
    for (const FeedMessage& f : takeAll(feed))
        if (f.retain) retained[f.topic] = f.payload;
    EXPECT_EQ(json::parse(retained["harlowen/三号矿井/dev001/state"])["state"], "never");
    // The escape byte is percent-encoded in the topic, while the bracket and the CJK characters
    // stay as they are.
    EXPECT_EQ(retained.count("harlowen/三号矿井/%1B[2J西门/state"), 1u);

    m.readerIn("dev001", "127.0.0.1:40001", T0 + 100);
    report(m, "dev001", {1001, 0, 0, -50, nullptr, 0}, T0 + 200);
    std::vector<json> events;
    m.tick(T0 + 1000, true, events);
    std::map<std::string, std::vector<std::string>> byTopic;
    for (const FeedMessage& f : takeAll(feed)) byTopic[f.topic].push_back(f.payload);
    // The starting states were taken off the queue above, so the single message here comes from
    // the login; the tick must not publish an unchanged state again.
    ASSERT_EQ(byTopic["harlowen/三号矿井/dev001/state"].size(), 1u);
    const json state = json::parse(byTopic["harlowen/三号矿井/dev001/state"][0]);
    EXPECT_EQ(state["state"], "in");
    EXPECT_EQ(state["address"], "127.0.0.1:40001");
    EXPECT_EQ(state["since"], "2025-12-16T20:00:00+08:00");
    std::vector<std::string> told;
    for (const std::string& e : byTopic["harlowen/三号矿井/dev001/events"])
        told.push_back(json::parse(e)["event"]);
    EXPECT_EQ(told, (std::vector<std::string>{"readerIn", "tagSeen"}));
    ASSERT_EQ(byTopic["harlowen/三号矿井/dev001/tags"].size(), 1u);
    EXPECT_EQ(json::parse(byTopic["harlowen/三号矿井/dev001/tags"][0])[0]["tagId"], 1001);
}

// Reports on the receive thread while the main thread ticks and draws.
TEST(SiteMonitor, ReportsFromOneThreadWhileAnotherTicks) {
    SiteMonitor m(threeReaders(), T0, at8());
    constexpr int kReports = 20000;
    // Written by one thread and read by the other, so it has to be atomic.
    std::atomic<bool> done{false};
    std::thread receive([&] {
        m.readerIn("dev001", "127.0.0.1:40001", T0);
        for (int i = 0; i < kReports; ++i) {
            report(m, i % 2 ? "dev001" : "dev002", {uint32_t(i % 50), 0, 0, -50, nullptr, 0},
                   T0 + i / 10);
            // Runs for i = 0, 5000, 10000 and 15000, giving the four logins checked at the end.
            // The report before it means that dev002 also reports once before its first login, and
            // that report counts too.
            if (i % 5000 == 0) m.readerIn("dev002", "127.0.0.1:4000" + std::to_string(i), T0);
        }
        done = true;
    });
    std::vector<json> events;
    int ticks = 0;
    // Ends when the sender is done or after 30 seconds, whichever is first; the tick count doubles
    // as the clock.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !done && std::chrono::steady_clock::now() < until; ++ticks) {
        m.tick(T0 + ticks, true, events);
        (void)m.view();
        events.clear();
    }
    // Joined before the last tick and view, so the totals are final when they are read.
    receive.join();
    m.tick(T0 + ticks, true, events);
    const SiteView v = m.view();
    EXPECT_EQ(rowOf(v, "dev001").reports + rowOf(v, "dev002").reports, kReports);
    EXPECT_EQ(rowOf(v, "dev002").logins, 4);
}

}  // namespace
