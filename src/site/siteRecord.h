// The record of a site's run: an SQLite database an engineer can question
// with sqlite3 on their own. One connection, used by one thread at a time
// (the record writer's); every outside text is a bound parameter. The schema
// is described in docs/site.md.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "siteFile.h"

struct sqlite3;

// One tag heard by one reader behind one substation in one minute.
struct SiteTagMinute {
    std::string reader;
    int substation = 0;
    uint32_t tag = 0;
    int64_t minute = 0;  // Unix seconds of the minute's start
    int64_t reports = 0;
    int rssiMin = 0;
    int rssiMax = 0;
    int64_t rssiSum = 0;  // the mean is rssiSum / reports
    bool lowBattery = false;
    bool operator==(const SiteTagMinute& o) const {
        return reader == o.reader && substation == o.substation && tag == o.tag &&
               minute == o.minute && reports == o.reports && rssiMin == o.rssiMin &&
               rssiMax == o.rssiMax && rssiSum == o.rssiSum && lowBattery == o.lowBattery;
    }
};

// Datagrams dropped in one minute, by the reader they named (empty when
// none) or the address they came from, and why.
struct SiteDropMinute {
    std::string reader;
    std::string address;
    std::string reason;
    int64_t minute = 0;
    int64_t count = 0;
};

// Reports the system dropped before the program read them (its receive
// buffer was full), in one minute.
struct SiteKernelDropMinute {
    int64_t minute = 0;
    int64_t count = 0;
};

// One login session: in, and out with the reason once it ended.
struct SiteSession {
    std::string reader;
    std::string address;
    int64_t inMs = 0;
    int64_t outMs = -1;  // -1: still logged in when the record ended
    std::string reason;
};

struct SiteRecordEvent {
    int64_t timeMs = 0;
    std::string reader;  // empty for the site's own events
    std::string kind;
    std::string detail;  // a JSON object
};

// What one second adds to the record.
struct SiteRecordBatch {
    std::vector<SiteTagMinute> tagMinutes;  // merged into the rows of the same key
    std::vector<SiteDropMinute> drops;      // counts added to the same key
    // In the order they happened: a login (inMs, address; outMs -1) opens a
    // session, a logout (outMs, reason; inMs -1) ends the reader's open one.
    std::vector<SiteSession> sessions;
    std::vector<SiteRecordEvent> events;
    std::vector<SiteKernelDropMinute> kernelDrops;  // counts added to the same minute
    bool empty() const {
        return tagMinutes.empty() && drops.empty() && sessions.empty() && events.empty() &&
               kernelDrops.empty();
    }
};

class SiteRecord {
  public:
    SiteRecord() = default;
    ~SiteRecord();
    SiteRecord(const SiteRecord&) = delete;
    SiteRecord& operator=(const SiteRecord&) = delete;

    // Opens or creates the record at path (UTF-8) and starts a run of site
    // in it: a record given again is appended to. Refuses a file that is not
    // a site record or is damaged, saying so in *error.
    bool open(const std::string& path, const Site& site, int64_t startMs, std::string* error);
    // Writes one batch as one transaction; false (with SQLite's reason) when
    // it could not, and the record holds nothing of the batch.
    bool write(const SiteRecordBatch& batch, std::string* error);
    // Ends the run (its end time, sessions still open) and closes.
    void close(int64_t endMs);

    int64_t run() const { return run_; }

  private:
    bool exec(const char* sql, std::string* error);
    sqlite3* db_ = nullptr;
    int64_t run_ = 0;
};

// Reading a record back, for the report and the tests. Each refuses a file
// that is not a site record or is damaged.
bool siteRecordTagMinutes(const std::string& path, int64_t run, std::vector<SiteTagMinute>* rows,
                          std::string* error);
bool siteRecordSessions(const std::string& path, int64_t run, std::vector<SiteSession>* rows,
                        std::string* error);
bool siteRecordDrops(const std::string& path, int64_t run, std::vector<SiteDropMinute>* rows,
                     std::string* error);
// The runs in the record: id to the site file as it was run.
bool siteRecordRuns(const std::string& path, std::map<int64_t, std::string>* runs,
                    std::string* error);
