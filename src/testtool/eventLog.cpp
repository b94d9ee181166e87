/*
 * Tells what changed on the link and in the tag table as JSON events, and appends events to a file
 * as lines. EventWatch remembers the login flag, substation states and tag states of the last look
 * and pushes events for what differs at the next. EventLog guards its file with a mutex, and
 * eventLogRecord sends a single event to the shared log.
 */
#include "eventLog.h"

#include <algorithm>

#include "tagClock.h"

nlohmann::json eventStamped(nlohmann::json j, const TagTime& t) {
    j["time"] = tagTimeText(t);
    return j;
}

nlohmann::json eventOfTag(const TagEvent& e) {
    return eventStamped(
        {{"event", tagEventName(e.kind)}, {"substation", e.substation}, {"tagId", e.tagId}},
        e.time);
}

EventWatch::EventWatch() = default;

void EventWatch::link(int loggedIn, const uint8_t* states, int count, const TagTime& now,
                      std::vector<nlohmann::json>& out) {
    login(loggedIn, now, out);
    substations(states, count, now, out);
}

void EventWatch::login(int loggedIn, const TagTime& now, std::vector<nlohmann::json>& out) {
    if (loggedIn != loggedIn_) {
        loggedIn_ = loggedIn;
        out.push_back(eventStamped({{"event", loggedIn ? "login" : "logout"}}, now));
    }
}

void EventWatch::close(const TagTime& now, std::vector<nlohmann::json>& out) {
    // Clearing the flag below also keeps a second close silent.
    if (!loggedIn_) return;
    loggedIn_ = 0;
    out.push_back(eventStamped({{"event", "logout"}, {"reason", "programEnd"}}, now));
}

void EventWatch::substations(const uint8_t* states, int count, const TagTime& now,
                             std::vector<nlohmann::json>& out) {
    // On the first look, or when count changes, the comparison starts from all 2: states 2, 2, 2
    // give no event, while 2, 0, 2 give one with all three. It also makes the sizes equal, which
    // std::equal relies on to stay within states.
    if (states_.size() != size_t(count)) states_.assign(size_t(count), 2);
    if (!std::equal(states_.begin(), states_.end(), states)) {
        states_.assign(states, states + count);
        out.push_back(eventStamped(
            {{"event", "substations"}, {"states", std::vector<int>(states, states + count)}}, now));
    }
}

void EventWatch::tags(const std::vector<TagRow>& rows, uint32_t emptied, const TagTime& now,
                      std::vector<nlohmann::json>& out) {
    // A watch's first look tells the table as it stands; an empty table
    // emptied again has nothing to say.
    if (looked_ && emptied != emptied_ && !seen_.empty()) {
        out.push_back(
            eventStamped({{"event", "tagsCleared"}, {"message", u8"标签列表已清空"}}, now));
        // Leaves tagEvents below no earlier state to compare the new rows with.
        seen_.clear();
    }
    looked_ = true;
    // Stored on every look, even when nothing is told, so one emptying is told at most once.
    emptied_ = emptied;
    for (const TagEvent& e : tagEvents(rows, now, seen_)) out.push_back(eventOfTag(e));
}

EventLog::~EventLog() { close(); }

bool EventLog::open(const std::string& path) {
    std::lock_guard<std::mutex> g(lock_);
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "ab");
    // A failure of the earlier file must not be reported against the new one.
    failed_ = false;
    return file_ != nullptr;
}

void EventLog::close() {
    std::lock_guard<std::mutex> g(lock_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool EventLog::on() const {
    std::lock_guard<std::mutex> g(lock_);
    return file_ != nullptr;
}

bool EventLog::write(const nlohmann::json& j) {
    // Texts from a peer may not be valid UTF-8; a line is written all the same.
    const std::string line =
        j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Taken only after the line is built, so other threads wait for the file alone.
    std::lock_guard<std::mutex> g(lock_);
    if (!file_) return false;
    // stdio buffers the line, so a full disk may show only at fflush; flushing also keeps the line
    // if the program crashes later.
    if (std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0)
        return true;
    std::fclose(file_);
    file_ = nullptr;
    // Set only here: a write while the log is off returns false without counting as a failure.
    failed_ = true;
    return false;
}

bool EventLog::takeFailure() {
    std::lock_guard<std::mutex> g(lock_);
    const bool failed = failed_;
    failed_ = false;
    return failed;
}

EventLog& eventLogShared() {
    static EventLog log;
    return log;
}

void eventLogRecord(nlohmann::json event) {
    // Setting a key on an array, number or text would throw, so these are dropped.
    if (!event.is_object()) return;
    if (!event.contains("time")) event["time"] = tagTimeText(tagClockNow());
    eventLogShared().write(event);
}
