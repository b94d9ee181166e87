// One run of a site record read for its acceptance report: what each reader
// of the site did, folded to what the report shows. The criteria are those of
// the site file as it was run (kept in the record).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "siteFile.h"
#include "siteRecord.h"

// RSSI -128..127 dB in bins of 8 dB: bin i holds -128 + 8i .. -121 + 8i.
constexpr int SITE_RSSI_BIN_DB = 8;
constexpr int SITE_RSSI_BINS = 256 / SITE_RSSI_BIN_DB;

// An event the report lists by address: a name heard that is not in the
// site, an address slowed down for failing to log in.
struct SiteReportNote {
    int64_t timeMs = 0;
    // The device name heard (unknownReader), or the reader whose challenges
    // the address answered wrongly (slowedDown; empty in older records).
    std::string name;
    std::string address;  // IP:port
    std::string detail;   // the event's detail as recorded
};

struct SiteReportReader {
    std::string name, label;
    std::vector<SiteSession> sessions;                       // in the order they began
    std::vector<std::pair<int64_t, int64_t>> tagsPerMinute;  // minute, distinct tags heard
    // Reports by RSSI bin; a tag minute's reports counted at its mean RSSI.
    std::vector<int64_t> rssiHistogram = std::vector<int64_t>(SITE_RSSI_BINS, 0);
    int64_t reports = 0;
    std::map<std::string, int64_t> dropsByReason;
    std::map<int64_t, int64_t> dropsPerMinute;  // minute to datagrams dropped
    // From the reader's substations events: substation to state to times told.
    std::map<int, std::map<int, int64_t>> substationStates;
};

struct SiteReport {
    int64_t run = 0;
    std::vector<int64_t> runs;  // every run the record holds
    Site site;                  // as it was run
    int64_t startedMs = 0;
    int64_t endedMs = 0;
    bool ended = true;  // false: the run was killed; endedMs is the last time it recorded
    std::vector<SiteReportReader> readers;  // in the site file's order
    // Every expected (reader, tag) that reader heard: the best RSSI of a report.
    std::map<std::pair<std::string, uint32_t>, int> bestRssi;
    std::vector<SiteReportNote> unknownReaders;
    std::vector<SiteReportNote> slowedDown;
    std::vector<SiteDropMinute> otherDrops;  // datagrams naming no reader of the site
    bool substationsRecorded = false;        // any substations event in the run
    bool kernelDropsRecorded = false;        // the record has the table (newer records)
    std::vector<SiteKernelDropMinute> kernelDrops;
};

// Reads run (0: the last one) of the record at path. Refuses a file that is
// not a site record, one cut short, a run it does not hold and a run whose
// site file cannot be read, saying so in *error.
bool siteReportRead(const std::string& path, int64_t run, SiteReport* report, std::string* error);
