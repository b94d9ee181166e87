/*
 * Keeps the live state of a site's readers and passes what happens on to event lines, a record and
 * a feed. Calls that tell of something change a reader's row under lock_ and may queue a stamped
 * event; the record is written after the lock is released. poll takes the queue and gives its
 * events to the feed and the caller. tick also ages the registries, works out report rates and
 * adds the tick line. The registries have their own locks, which are not taken while lock_ is
 * held, and this order must be kept.
 */
#include "siteMonitor.h"

#include <algorithm>

#include "eventTime.h"
#include "feedPublisher.h"
#include "siteEvents.h"
#include "siteRecordWriter.h"
#include "tagClock.h"
#include "tagRegistry.h"
#include "textCode.h"

namespace {

using nlohmann::json;

// Unix milliseconds as local time utcOffsetMinutes east of UTC.
TagTime tagTimeOf(int64_t ms, int utcOffsetMinutes) {
    // Rounds down for times before 1970 too: -1 ms gives second -1, where plain division would
    // give 0.
    const int64_t s = (ms >= 0 ? ms / 1000 : (ms - 999) / 1000) + int64_t(utcOffsetMinutes) * 60;
    // Also rounded down, so inDay stays within 0..86399.
    int64_t days = s >= 0 ? s / 86400 : (s - 86399) / 86400;
    const int64_t inDay = s - days * 86400;
    // Days are now counted from 1 March of year 0, which puts a leap day at the end of its year.
    // An era is 400 years, 146097 days. For ms 0 at offset 0: days 719468, era 4, doe 135080, yoe
    // 369, doy 306, mp 10, hence day 1, month 1, year 1970.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the year that began the March before, so they need one added.
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return TagTime{int16_t(year),
                   uint8_t(month),
                   uint8_t(day),
                   uint8_t(inDay / 3600),
                   uint8_t(inDay / 60 % 60),
                   uint8_t(inDay % 60),
                   int16_t(utcOffsetMinutes)};
}

// The offset is asked for at the moment itself, in microseconds, so times on either side of a
// clock change can get different ones.
TagTime computerLocalTime(int64_t ms) { return tagTimeOf(ms, eventUtcOffsetAt(ms * 1000)); }

// Outside text for an event line: malformed UTF-8 written as \xNN.
std::string shown(const std::string& text) { return textUtf8Escaped(text); }

}  // namespace

// These words go into event lines and the record, so changing one changes what readers of either
// will find.
const char* siteOutReasonText(SiteOutReason r) {
    switch (r) {
        case SiteOutReason::TimeOut:
            return "time-out";
        case SiteOutReason::LoggedInAgain:
            return "logged in again";
        case SiteOutReason::RunEnded:
            return "run ended";
    }
    return "";
}

// The same reasons in Chinese. The switch covers each reason by name, and the return after it
// answers for a value outside the enum.
const char* siteOutReasonShown(SiteOutReason r) {
    switch (r) {
        case SiteOutReason::TimeOut:
            return "超时";
        case SiteOutReason::LoggedInAgain:
            return "重新登录";
        case SiteOutReason::RunEnded:
            return "运行结束";
    }
    return "";
}

const char* siteReaderStateText(SiteReaderState s) {
    switch (s) {
        case SiteReaderState::Never:
            return "never";
        case SiteReaderState::In:
            return "in";
        case SiteReaderState::Out:
            return "out";
    }
    return "";
}

// Each Reader is held through a unique_ptr, so the pointers in index_ stay valid while readers_
// grows. No method below adds or removes readers, which is why lookups by name take no lock.
SiteMonitor::SiteMonitor(const Site& site, int64_t startMs, SiteMonitorOutputs outputs)
    : site_(site.name), startMs_(startMs), out_(std::move(outputs)), tickMs_(startMs) {
    // Must come before the first use of localTime, on the next line.
    if (!out_.localTime) out_.localTime = computerLocalTime;
    const std::string since = tagTimeText(out_.localTime(startMs));
    for (const SiteReader& sr : site.readers) {
        // A name given twice keeps its first entry.
        if (index_.count(sr.name)) continue;
        auto r = std::make_unique<Reader>();
        r->row.name = sr.name;
        r->row.label = sr.label;
        r->row.sinceMs = startMs;
        r->registry = std::make_unique<TagRegistry>();
        if (out_.feed) r->feed = &out_.feed->reader(sr.name, since);
        if (out_.record) r->record = &out_.record->tags(sr.name);
        index_[sr.name] = r.get();
        readers_.push_back(std::move(r));
    }
}

SiteMonitor::~SiteMonitor() = default;

SiteMonitor::Reader* SiteMonitor::find(const std::string& name) {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second;
}

// Runs under lock_ when called from queue, so a supplied localTime must not call back into a
// method that takes that lock.
json SiteMonitor::stamped(json j, int64_t timeMs) const {
    return eventStamped(std::move(j), out_.localTime(timeMs));
}

// Call with lock_ held. The time is stamped now, not when the event is handed out. state marks the
// events that also change the feed's link state.
void SiteMonitor::queue(json j, Reader* r, int64_t timeMs, bool state) {
    pending_.push_back({stamped(std::move(j), timeMs), r, state});
}

// Call with lock_ held. The address stays in the row, so a reader that is out still shows where it
// last was.
void SiteMonitor::outLocked(Reader& r, SiteOutReason why, int64_t timeMs) {
    r.row.state = SiteReaderState::Out;
    r.row.reason = why;
    r.row.sinceMs = timeMs;
    queue({{"event", "readerOut"},
           {"reader", shown(r.row.name)},
           {"address", r.row.address},
           {"reason", siteOutReasonText(why)}},
          &r, timeMs, true);
}

// A login while the reader is still in first closes the old session: the queue gets readerOut with
// "logged in again", then readerIn with the higher login count. The record gets the same two in
// the same order.
void SiteMonitor::readerIn(const std::string& name, const std::string& address, int64_t timeMs) {
    Reader* r = find(name);
    if (!r) return;
    bool wasIn;
    {
        std::lock_guard<std::mutex> g(lock_);
        // A link that says nothing of the old session: it ended with this login.
        wasIn = r->row.state == SiteReaderState::In;
        if (wasIn) outLocked(*r, SiteOutReason::LoggedInAgain, timeMs);
        r->row.state = SiteReaderState::In;
        r->row.address = address;
        r->row.sinceMs = timeMs;
        // Takes the later time, so a call that arrives late cannot move the last-heard time back.
        r->row.lastHeardMs = std::max(r->row.lastHeardMs, timeMs);
        ++r->row.logins;
        queue({{"event", "readerIn"},
               {"reader", shown(name)},
               {"address", address},
               {"logins", r->row.logins}},
              r, timeMs, true);
    }
    // Done after lock_ is released, because the registry takes its own lock. The old session's
    // tags are emptied and ageing starts.
    r->registry->reset();
    if (out_.record) {
        if (wasIn)
            out_.record->readerOut(name, siteOutReasonText(SiteOutReason::LoggedInAgain), timeMs);
        out_.record->readerIn(name, address, timeMs);
    }
}

// Only a reader that is in can go out, so a second call adds no second event and no second entry
// in the record.
void SiteMonitor::readerOut(const std::string& name, SiteOutReason why, int64_t timeMs) {
    Reader* r = find(name);
    if (!r) return;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (r->row.state != SiteReaderState::In) return;
        outLocked(*r, why, timeMs);
    }
    if (out_.record) out_.record->readerOut(name, siteOutReasonText(why), timeMs);
}

// Lets a caller look a reader up once and then use the tagReport overload that takes it directly.
SiteMonitor::Reader* SiteMonitor::reader(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second;
}

void SiteMonitor::tagReport(const std::string& name, const SiteTagReport& t, int64_t timeMs) {
    if (Reader* r = find(name)) tagReport(*r, t, timeMs);
}

// Counts the report under lock_, then passes it to the record and the feed with the lock released.
void SiteMonitor::tagReport(Reader& reader, const SiteTagReport& t, int64_t timeMs) {
    Reader* r = &reader;
    TagTime local{};
    {
        std::lock_guard<std::mutex> g(lock_);
        ++r->row.reports;
        r->row.lastHeardMs = std::max(r->row.lastHeardMs, timeMs);
        // The local time of a report is to the second: worked out once a second,
        // not for each of thousands of reports.
        if (r->feed) {
            // Rounded down as in tagTimeOf, so the cached time is renewed at second boundaries.
            // One cached second serves all readers.
            const int64_t second = timeMs >= 0 ? timeMs / 1000 : (timeMs - 999) / 1000;
            if (second != reportSecond_) {
                reportSecond_ = second;
                reportTime_ = out_.localTime(timeMs);
            }
            // Copied under the lock, because the feed uses it after the lock is released and
            // another report may replace reportTime_ by then.
            local = reportTime_;
        }
    }
    // Brings the length into the feed's range: -1 becomes 0 and 9 becomes 7.
    const int extraLen = std::clamp(t.extraLen, 0, TAG_EXTRA_MAX);
    if (r->record)
        out_.record->tagReport(*r->record, t.substation, t.tagId, t.rssi, (t.state & 1) != 0,
                               timeMs);
    if (r->feed) r->feed->report(t.tagId, t.substation, t.state, t.rssi, t.extra, extraLen, local);
}

// Moves only the last-heard time; no event is queued and no report is counted.
void SiteMonitor::heard(const std::string& name, int64_t timeMs) {
    Reader* r = find(name);
    if (!r) return;
    std::lock_guard<std::mutex> g(lock_);
    r->row.lastHeardMs = std::max(r->row.lastHeardMs, timeMs);
}

// Only a change is told. The states outlast a logout, so a reader that logs in again with the same
// ones adds no event.
void SiteMonitor::substations(const std::string& name, const uint8_t* states, int count,
                              int64_t timeMs) {
    Reader* r = find(name);
    if (!r || count < 0) return;
    // Copied before the lock is taken, which keeps the allocation out of the locked part.
    const std::vector<uint8_t> now(states, states + count);
    {
        std::lock_guard<std::mutex> g(lock_);
        if (r->states == now) return;
        r->states = now;
        queue({{"event", "substations"},
               {"reader", shown(name)},
               {"states", std::vector<int>(now.begin(), now.end())}},
              r, timeMs);
    }
    if (out_.record)
        out_.record->event(
            SiteRecordEvent{timeMs, name, "substations",
                            json({{"states", std::vector<int>(now.begin(), now.end())}}).dump()});
}

void SiteMonitor::answer(const std::string& name, bool call, bool accepted, int64_t timeMs) {
    Reader* r = find(name);
    if (!r) return;
    // One kind serves both the event line and the record, so the two can be matched.
    const char* kind = call ? "callAnswer" : "smsAnswer";
    {
        std::lock_guard<std::mutex> g(lock_);
        queue({{"event", kind}, {"reader", shown(name)}, {"accepted", accepted}}, r, timeMs);
    }
    if (out_.record)
        out_.record->event(
            SiteRecordEvent{timeMs, name, kind, json({{"accepted", accepted}}).dump()});
}

void SiteMonitor::dropped(const std::string& name, const std::string& address,
                          const std::string& reason, int64_t timeMs) {
    // An empty or unknown name gives null, and the drop is counted in otherDrops_ instead of a
    // reader's row.
    Reader* r = name.empty() ? nullptr : find(name);
    {
        std::lock_guard<std::mutex> g(lock_);
        if (r)
            ++r->row.drops;
        else
            ++otherDrops_;
    }
    // A name not in the site is kept by its address alone.
    if (out_.record) out_.record->dropped(r ? name : std::string(), address, reason, timeMs);
}

void SiteMonitor::unknownReader(const std::string& name, const std::string& address,
                                int64_t timeMs) {
    {
        std::lock_guard<std::mutex> g(lock_);
        // try_emplace leaves an existing entry alone, so repeats raise only times and lastMs and
        // then return before anything is queued or recorded.
        auto [it, fresh] = unknown_.try_emplace({name, address});
        SiteUnknownName& u = it->second;
        ++u.times;
        u.lastMs = timeMs;
        if (!fresh) return;
        u.name = name;
        u.address = address;
        u.firstMs = timeMs;
        queue({{"event", "unknownReader"}, {"reader", shown(name)}, {"address", address}}, nullptr,
              timeMs);
    }
    // Told once for each name and address; its datagrams are counted as drops.
    if (out_.record)
        out_.record->event(
            SiteRecordEvent{timeMs, "", "unknownReader",
                            json({{"name", shown(name)}, {"address", address}}).dump()});
}

void SiteMonitor::slowedDown(const std::string& name, NetAddr from, int failures, int seconds,
                             int64_t timeMs) {
    Reader* r = find(name);
    if (!r) return;
    const std::string address = siteAddressText(from);
    {
        std::lock_guard<std::mutex> g(lock_);
        // Keyed without the port: one host that tries from several ports shares an entry, whose
        // address shows the latest port.
        const std::pair<std::string, uint32_t> key{name, from.ip};
        auto it = slowed_.find(key);
        // Once SITE_SLOWED_KEPT entries exist, a new pair is not added to the table, but its event
        // is still queued and recorded. Entries already there go on being updated.
        if (it == slowed_.end() && slowed_.size() < SITE_SLOWED_KEPT) {
            it = slowed_.emplace(key, SiteSlowedAddress{}).first;
            it->second.reader = name;
            it->second.sinceMs = timeMs;
        }
        if (it != slowed_.end()) {
            SiteSlowedAddress& s = it->second;
            s.address = address;
            // Counted from this call: at 5000 ms with 30 seconds it ends at 35000 ms.
            s.untilMs = timeMs + int64_t(seconds) * 1000;
            s.failures = failures;
            ++s.times;
        }
        queue({{"event", "slowedDown"},
               {"reader", shown(name)},
               {"address", address},
               {"failures", failures},
               {"seconds", seconds}},
              r, timeMs);
    }
    if (out_.record) out_.record->event(siteSlowedDownEvent(timeMs, name, from, failures, seconds));
}

// total is a running count and only its growth is recorded: totals of 10, then 25, record 10, then
// 15.
void SiteMonitor::kernelDrops(uint64_t total, int64_t timeMs) {
    uint64_t added = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Set even when total is 0, so view() can tell "no drops" from "never told", which it
        // gives as -1.
        kernelDropsTold_ = true;
        // A count never goes back; one that seems to is not told twice.
        if (total <= kernelDrops_) return;
        added = total - kernelDrops_;
        kernelDrops_ = total;
    }
    if (out_.record) out_.record->kernelDropped(int64_t(added), timeMs);
}

// Runs without lock_, so the feed is not called under it. Events keep the order in which they were
// queued.
void SiteMonitor::hand(std::vector<Pending>& events, std::vector<json>& out) {
    for (Pending& p : events) {
        if (p.reader && p.reader->feed) {
            if (p.state) {
                // As it stood when the event was queued, not as it stands now.
                FeedReaderState s;
                // Only readerIn and readerOut are queued with state set, so anything but the first
                // means out.
                s.state = p.event.value("event", "") == "readerIn" ? FeedLinkState::In
                                                                   : FeedLinkState::Out;
                s.since = p.event.value("time", "");
                s.address = p.event.value("address", "");
                p.reader->feed->state(s);
            }
            p.reader->feed->event(p.event);
        }
        // The move comes last, because the feed above still reads the event.
        out.push_back(std::move(p.event));
    }
    events.clear();
}

void SiteMonitor::poll(std::vector<json>& out) {
    std::vector<Pending> events;
    {
        std::lock_guard<std::mutex> g(lock_);
        // The lock is held just for the swap; an event queued from here on waits for the next
        // poll.
        events.swap(pending_);
    }
    hand(events, out);
}

// Queued events go out first, then tag events, then the tick line, so the line's figures follow
// what led to them. tagEvents_ and the watches are used without a lock, so two ticks must not run
// at once.
void SiteMonitor::tick(int64_t nowMs, bool tagEvents, std::vector<json>& out) {
    poll(out);
    for (auto& r : readers_) r->registry->age();
    {
        std::lock_guard<std::mutex> g(lock_);
        tickMs_ = nowMs;
        for (auto& r : readers_) {
            // The growth since the previous tick: 130 reports now and 100 then give 30. It is a
            // rate per second only if tick is called once a second.
            r->row.reportsPerSecond = r->row.reports - r->reportsAtTick;
            r->reportsAtTick = r->row.reports;
        }
    }
    // Taken once, so the tag events and the tick line of one tick carry the same time.
    const TagTime now = out_.localTime(nowMs);
    if (tagEvents) {
        std::vector<TagRow> rows;
        for (auto& r : readers_) {
            // The emptied count comes with the rows, so the watch can tell a table that was
            // emptied and filled again from one whose tags changed.
            const uint32_t emptied = r->registry->snapshot(rows);
            r->watch.tags(rows, emptied, now, tagEvents_);
            for (json& e : tagEvents_) {
                e["reader"] = shown(r->row.name);
                // The feed gets the event before the next line moves it away.
                if (r->feed) r->feed->event(e);
                out.push_back(std::move(e));
            }
            tagEvents_.clear();
        }
    }
    // Read after ageing and after the rates are set, so the tick line shows this tick's values.
    const SiteView v = view();
    json readers = json::array();
    for (const SiteReaderRow& r : v.readers)
        readers.push_back({{"reader", shown(r.name)},
                           {"state", siteReaderStateText(r.state)},
                           {"tags", r.tags},
                           {"offline", r.offline},
                           {"reportsPerSecond", r.reportsPerSecond},
                           {"logins", r.logins},
                           {"drops", r.drops}});
    out.push_back(
        eventStamped({{"event", "tick"},
                      {"in", v.in},
                      {"out", v.out},
                      {"never", v.never},
                      {"unknown", v.unknown.size()},
                      {"otherDrops", v.otherDrops},
                      {"kernelDrops", v.kernelDrops < 0 ? json(nullptr) : json(v.kernelDrops)},
                      {"readers", std::move(readers)}},
                     now));
    if (out_.feed) out_.feed->second(FeedClock::now());
}

// Readers that are not in are passed over by readerOut. The final poll is needed to bring the
// events just queued to the feed and to out.
void SiteMonitor::end(int64_t nowMs, std::vector<json>& out) {
    for (auto& r : readers_) readerOut(r->row.name, SiteOutReason::RunEnded, nowMs);
    poll(out);
}

// Copies the rows under lock_, then asks each registry for its counts, so those can be slightly
// newer than the rows.
SiteView SiteMonitor::view() const {
    SiteView v;
    v.site = site_;
    {
        std::lock_guard<std::mutex> g(lock_);
        v.timeMs = tickMs_;
        for (const auto& r : readers_) v.readers.push_back(r->row);
        for (const auto& [key, u] : unknown_) v.unknown.push_back(u);
        for (const auto& [key, s] : slowed_) v.slowed.push_back(s);
        v.otherDrops = otherDrops_;
        v.kernelDrops = kernelDropsTold_ ? int64_t(kernelDrops_) : -1;
    }
    // The registries keep their own locks, never taken under the monitor's.
    for (size_t i = 0; i < readers_.size(); ++i) {
        // v.readers was filled in the order of readers_, so the index i means the same reader in
        // both.
        const TagRegistry::Counters c = readers_[i]->registry->counters();
        // The count includes offline records: 10 records with 3 offline are shown as 7 tags.
        v.readers[i].tags = c.count - c.offlineCount;
        v.readers[i].offline = c.offlineCount;
        switch (v.readers[i].state) {
            case SiteReaderState::In:
                ++v.in;
                break;
            case SiteReaderState::Out:
                ++v.out;
                break;
            case SiteReaderState::Never:
                ++v.never;
                break;
        }
    }
    std::sort(v.unknown.begin(), v.unknown.end(),
              [](const SiteUnknownName& a, const SiteUnknownName& b) {
                  // Earliest first; names settle equal times.
                  return a.firstMs != b.firstMs ? a.firstMs < b.firstMs : a.name < b.name;
              });
    return v;
}

// False for an unknown name, with rows left as it was.
bool SiteMonitor::rows(const std::string& name, std::vector<TagRow>& rows) const {
    auto it = index_.find(name);
    if (it == index_.end()) return false;
    it->second->registry->snapshot(rows);
    return true;
}

// The monitor keeps ownership, so the pointer must not be used after the monitor is gone.
TagRegistry* SiteMonitor::registry(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second->registry.get();
}

// Gives at most one row a reader, the first that matches, in the order of the site's readers. A
// negative substation matches any. Each registry is locked in turn, so the rows are not from a
// single instant.
std::vector<std::pair<std::string, TagRow>> SiteMonitor::find(uint32_t tagId,
                                                              int32_t substation) const {
    std::vector<std::pair<std::string, TagRow>> found;
    for (const auto& r : readers_) {
        TagRow row{};
        if (r->registry->find(tagId, substation, &row)) found.emplace_back(r->row.name, row);
    }
    return found;
}
