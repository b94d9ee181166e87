// The event lines of harlowen-cli (--json, --log) and of the test tools' event
// log: one JSON object per line, each with its local "time". What is logged is
// told from successive looks at the link and the registry (EventWatch); the
// lines are appended to a file as they happen (EventLog).
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tagEvents.h"
#include "tagRecord.h"

// j with "time" set to t (ISO 8601 with offset).
nlohmann::json eventStamped(nlohmann::json j, const TagTime& t);
// {"event": "tagSeen" / "tagExpired" / "tagBack", "substation", "tagId", "time"}.
nlohmann::json eventOfTag(const TagEvent& e);

class EventWatch {
  public:
    // As a fresh link stands: logged out, no substation reported (state 2).
    EventWatch();
    // "login" / "logout" when the link's login changed, then "substations"
    // with every state when any changed, each stamped now.
    void link(int loggedIn, const uint8_t* states, int count, const TagTime& now,
              std::vector<nlohmann::json>& out);
    // The two halves of link, for a front end whose substation states mean
    // something only while its link is open.
    void login(int loggedIn, const TagTime& now, std::vector<nlohmann::json>& out);
    void substations(const uint8_t* states, int count, const TagTime& now,
                     std::vector<nlohmann::json>& out);
    // The tag events between the last look at the rows and these; emptied is
    // what tagRegistrySnapshot returned with them. When the table was emptied
    // since the last look, the tags of the old table leave the watch
    // ("tagsCleared" first, when there were any) and every row is told as new.
    void tags(const std::vector<TagRow>& rows, uint32_t emptied, const TagTime& now,
              std::vector<nlohmann::json>& out);
    // The program ends: a link still logged in is told as ending with it
    // ("logout" with "reason": "programEnd"), so the log does not stop mid-login.
    void close(const TagTime& now, std::vector<nlohmann::json>& out);

  private:
    int loggedIn_ = 0;
    std::vector<uint8_t> states_;
    bool looked_ = false;  // at the tags
    uint32_t emptied_ = 0;
    TagSeenStates seen_;
};

// Lines appended to one file, each written and flushed whole. Any thread may
// write. A write that fails turns the log off; takeFailure tells it once.
class EventLog {
  public:
    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Opens path for appending (a narrow name as fopen takes it: the ANSI code
    // page on Windows); false, and off, when it cannot. Closes a file open
    // before.
    bool open(const std::string& path);
    void close();
    bool on() const;
    // Appends j as one line; false when the log is off or this write failed.
    bool write(const nlohmann::json& j);
    // True once after a write failed.
    bool takeFailure();

  private:
    mutable std::mutex lock_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// The test tools' event log (opened and closed from the system menu), and the
// one entry point for any event: stamped with the clock when it has no time,
// dropped while the log is off.
EventLog& eventLogShared();
void eventLogRecord(nlohmann::json event);
