// What a running site knows of its readers: who is in, out (and why) or never
// seen, each one's tags, reports a second, last heard and drops, and the
// names heard that are not in the site. Fed by plain calls from whoever runs
// the links (the receive thread), read by the one-second tick and the view
// (the main thread). It hands on what it hears: to the record, as event
// lines (JSON) and to the broker feed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "eventLog.h"
#include "netTypes.h"
#include "siteFile.h"
#include "siteRecordWriter.h"
#include "tagRecord.h"

class TagRegistry;
class FeedPublisher;
class FeedReader;

enum class SiteReaderState { Never, In, Out };

// Why a reader's login session ended.
enum class SiteOutReason { TimeOut, LoggedInAgain, RunEnded };
// "time-out", "logged in again", "run ended": the record's and the event lines' words.
const char* siteOutReasonText(SiteOutReason r);
// The live view's words (Chinese).
const char* siteOutReasonShown(SiteOutReason r);
// "never", "in", "out".
const char* siteReaderStateText(SiteReaderState s);

// One tag report as the link hands it on.
struct SiteTagReport {
    uint32_t tagId = 0;
    int32_t substation = 0;
    uint8_t state = 0;  // bit 0 low battery, bits 5..7 extra length
    int8_t rssi = 0;
    const uint8_t* extra = nullptr;
    int extraLen = 0;
};

// One reader as the view shows it.
struct SiteReaderRow {
    std::string label, name;
    std::string address;  // "ip:port" of the last login; empty when never seen
    SiteReaderState state = SiteReaderState::Never;
    SiteOutReason reason = SiteOutReason::TimeOut;  // when out
    int64_t sinceMs = 0;  // the last change; the run's start when never seen
    int64_t logins = 0;
    int32_t tags = 0;              // heard now (not expired)
    int32_t offline = 0;           // in the table, expired
    int64_t reports = 0;           // in the run
    int64_t reportsPerSecond = 0;  // in the last second
    int64_t lastHeardMs = -1;      // -1: never
    int64_t drops = 0;             // datagrams dropped that named this reader
};

// A name heard that is not in the site, from one address.
struct SiteUnknownName {
    std::string name;  // UTF-8 as heard (may be malformed: escape where it lands)
    std::string address;
    int64_t firstMs = 0, lastMs = 0;
    int64_t times = 0;
};

// An address whose login requests for one reader are held back: its answers
// to that reader's challenges were wrong too often.
struct SiteSlowedAddress {
    std::string reader;   // UTF-8, as the site file has it
    std::string address;  // "ip:port" of the last hold
    int64_t sinceMs = 0;  // the first hold
    int64_t untilMs = 0;  // the last hold ends
    int failures = 0;     // wrong answers so far
    int64_t times = 0;    // holds
};
// Addresses the view keeps (the guard bounds its own table; this bounds the
// view's under a flood of forged addresses). Beyond, holds are still told.
constexpr size_t SITE_SLOWED_KEPT = 256;

struct SiteView {
    std::string site;
    int64_t timeMs = 0;  // of the last tick
    int in = 0, out = 0, never = 0;
    std::vector<SiteReaderRow> readers;  // in the site file's order
    std::vector<SiteUnknownName> unknown;
    std::vector<SiteSlowedAddress> slowed;
    int64_t otherDrops = 0;  // datagrams dropped that named no reader of the site
    // Reports the system dropped (its receive buffer full); -1 until the
    // socket has told (never where the platform cannot tell).
    int64_t kernelDrops = -1;
};

// Where the monitor hands on what it hears; each may be null.
struct SiteMonitorOutputs {
    SiteRecordWriter* record = nullptr;
    FeedPublisher* feed = nullptr;
    // Unix milliseconds to the local time event lines are stamped with.
    std::function<TagTime(int64_t)> localTime;  // empty: the computer's zone
};

class SiteMonitor {
  public:
    // Every reader of the site gets its tag registry, empty, ageing off.
    SiteMonitor(const Site& site, int64_t startMs, SiteMonitorOutputs outputs = {});
    ~SiteMonitor();
    SiteMonitor(const SiteMonitor&) = delete;
    SiteMonitor& operator=(const SiteMonitor&) = delete;

    // Any thread (the links' receive thread). A name not in the site is
    // ignored by the calls that take a reader of the site.
    void readerIn(const std::string& name, const std::string& address, int64_t timeMs);
    void readerOut(const std::string& name, SiteOutReason why, int64_t timeMs);
    // Counted, recorded and fed on; the reader's registry takes the report
    // from its link itself (registry()).
    void tagReport(const std::string& name, const SiteTagReport& r, int64_t timeMs);
    // A reader of the site, for its link's observer to hand its reports on
    // without a look-up by name (null for a name not in the site); it lives
    // as long as the monitor.
    struct Reader;
    Reader* reader(const std::string& name) const;
    void tagReport(Reader& r, const SiteTagReport& t, int64_t timeMs);
    // Any other datagram accepted from the reader (a heartbeat).
    void heard(const std::string& name, int64_t timeMs);
    void substations(const std::string& name, const uint8_t* states, int count, int64_t timeMs);
    void answer(const std::string& name, bool call, bool accepted, int64_t timeMs);
    // A datagram dropped: by the reader it named (empty when none), the
    // address it came from and why.
    void dropped(const std::string& name, const std::string& address, const std::string& reason,
                 int64_t timeMs);
    void unknownReader(const std::string& name, const std::string& address, int64_t timeMs);
    // The address from answered name's challenges wrongly (failures times
    // in all): it gets no challenge for name for seconds.
    void slowedDown(const std::string& name, NetAddr from, int failures, int seconds,
                    int64_t timeMs);
    // The socket's count of reports the system dropped, so far; what it adds
    // goes to the record's minute of timeMs.
    void kernelDrops(uint64_t total, int64_t timeMs);

    // Main thread. The event lines since the last call, in the order they happened.
    void poll(std::vector<nlohmann::json>& out);
    // The one-second tick: what poll gives, the tables aged, each reader's
    // tag events (when tagEvents), then the site's "tick" with each
    // reader's counts; the feed's second.
    void tick(int64_t nowMs, bool tagEvents, std::vector<nlohmann::json>& out);
    // The run ends: every reader still in goes out ("run ended").
    void end(int64_t nowMs, std::vector<nlohmann::json>& out);

    // Any thread.
    SiteView view() const;
    bool knows(const std::string& name) const { return index_.count(name) != 0; }
    // The reader's tag registry (null for a name not in the site), for its
    // link's report observer; it lives as long as the monitor. Lock order:
    // the link, then the registry; the monitor never calls one under its lock.
    TagRegistry* registry(const std::string& name) const;
    // One reader's rows (table READER); false for a name not in the site.
    bool rows(const std::string& name, std::vector<TagRow>& rows) const;
    // Every reader whose table holds tagId (of that substation, any when < 0).
    std::vector<std::pair<std::string, TagRow>> find(uint32_t tagId, int32_t substation) const;

  private:
    struct Pending {
        nlohmann::json event;
        Reader* reader = nullptr;  // whose topics it goes to; null: the site's own
        bool state = false;        // the reader's state changes with it
    };
    Reader* find(const std::string& name);
    nlohmann::json stamped(nlohmann::json j, int64_t timeMs) const;
    void queue(nlohmann::json j, Reader* r, int64_t timeMs, bool state = false);  // lock_ held
    void outLocked(Reader& r, SiteOutReason why, int64_t timeMs);
    void hand(std::vector<Pending>& events, std::vector<nlohmann::json>& out);

    const std::string site_;
    const int64_t startMs_;
    SiteMonitorOutputs out_;
    std::vector<std::unique_ptr<Reader>> readers_;  // the list is fixed at construction
    std::map<std::string, Reader*> index_;

    mutable std::mutex lock_;  // every reader's row and states, and all below
    std::vector<Pending> pending_;
    std::map<std::pair<std::string, std::string>, SiteUnknownName> unknown_;
    std::map<std::pair<std::string, uint32_t>, SiteSlowedAddress> slowed_;  // by reader, IP
    int64_t otherDrops_ = 0;
    bool kernelDropsTold_ = false;
    uint64_t kernelDrops_ = 0;
    int64_t tickMs_ = 0;
    int64_t reportSecond_ = INT64_MIN;  // the second reportTime_ is the local time of
    TagTime reportTime_{};
    std::vector<nlohmann::json> tagEvents_;  // main thread, kept for its capacity
};

struct SiteMonitor::Reader {
    SiteReaderRow row;  // under lock_, but for the tag counts
    int64_t reportsAtTick = 0;
    std::unique_ptr<TagRegistry> registry;     // fixed at construction
    FeedReader* feed = nullptr;                // fixed at construction
    SiteRecordWriter::Tags* record = nullptr;  // fixed at construction
    EventWatch watch;                          // main thread
    std::vector<uint8_t> states;               // under lock_: last substations told
};
