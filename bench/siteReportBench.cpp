// A site record of a long run of many readers, made through the record's
// writer (one batch a simulated minute), then turned into its acceptance
// report: prints the time the report takes and the record's size. Bounded:
// at most 500 readers, 1000 tags each, 24 hours.
//
//   site_report_bench [--readers 200] [--tags 100] [--minutes 60]
//                     [--plot-library FILE] [--keep RECORD]
//
// --keep leaves the record (and its report beside it, RECORD.html) for a look.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fileRead.h"
#include "fileReplace.h"
#include "siteRecord.h"
#include "siteReport.h"
#include "siteReportHtml.h"
#include "siteReportJson.h"
#include "siteVerdict.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// minuteOf divides this by 1000 and steps it by 60 seconds, so its minute values stay on minute
// bounds only while this is a multiple of 60000.
constexpr int64_t kStartMs = 1797580800000;  // a whole minute

struct Args {
    int readers = 200, tags = 100, minutes = 60;
    std::string plotLibrary = "/usr/share/javascript/d3/d3.min.js";
    std::string keep;
};

// Takes the arguments in pairs of flag and value. atoi gives 0 for text that is no number, so
// "--readers abc" fails the lower bound below instead of running with a default.
bool argsRead(int argc, char** argv, Args* a) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--readers")
            a->readers = std::atoi(v.c_str());
        else if (k == "--tags")
            a->tags = std::atoi(v.c_str());
        else if (k == "--minutes")
            a->minutes = std::atoi(v.c_str());
        else if (k == "--plot-library")
            a->plotLibrary = v;
        else if (k == "--keep")
            a->keep = v;
        else
            return false;
    }
    // argc counts the program name too, so full pairs make it odd; a flag left without its value
    // makes it even and is refused here, since the loop never looks at it.
    return argc % 2 == 1 && a->readers >= 1 && a->readers <= 500 && a->tags >= 1 &&
           a->tags <= 1000 && a->minutes >= 1 && a->minutes <= 24 * 60;
}

std::string readerName(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "dev%03d", i + 1);
    return b;
}

// Reader names and tag numbers follow the same formulas as in minuteOf; change them together, or
// the expected tags no longer occur in the record.
Site siteOf(const Args& a) {
    Site s;
    s.name = "三号矿井";
    s.secretsFile = "site-secrets.json";
    const char* const places[] = {"一号巷道口", "二号巷道", "主井口", "变电所", "水泵房"};
    // The place repeats every five readers and the number after it grows, so the labels stay
    // distinct: reader 7 gets places[2] with the number 2.
    for (int i = 0; i < a.readers; ++i)
        s.readers.push_back(
            {readerName(i), std::string(places[i % 5]) + std::to_string(i / 5 + 1), {0, 1}, {}});
    s.criteria.minUptimePercent = 99;
    s.criteria.maxDropsPerMinute = 3;
    // Expects the first tag of up to 20 readers; with 100 tags, reader 3 gives tag 1301. Readers
    // 3, 10 and 17 get -40, which is above the strongest value minuteOf makes, -45 + 3 = -42.
    for (int i = 0; i < std::min(a.readers, 20); ++i)
        s.criteria.expectedTags.push_back(
            {uint32_t(1001 + i * a.tags), readerName(i), i % 7 == 3 ? -40 : -80});
    return s;
}

// One simulated minute of every reader: its tags, now and then a drop, a
// time-out of every 25th reader at minute 20, one in six dropping too many, the substations'
// states.
SiteRecordBatch minuteOf(const Args& a, int m) {
    SiteRecordBatch b;
    // The same moment in two units: tag minutes and drops take seconds, sessions and events take
    // milliseconds.
    const int64_t minute = kStartMs / 1000 + m * 60;
    const int64_t ms = kStartMs + int64_t(m) * 60000;
    for (int i = 0; i < a.readers; ++i) {
        const std::string name = readerName(i);
        if (m == 0)
            b.sessions.push_back({name, "127.0.0.1:" + std::to_string(40000 + i), ms, -1, ""});
        // Readers 2, 27, 52 and so on end their session 5 s into the minute and come back at 50 s
        // from another port. A run of 20 minutes or fewer never gets here, as m counts from 0.
        if (i % 25 == 2 && m == 20) {
            b.sessions.push_back({name, "", -1, ms + 5000, "time-out"});
            b.sessions.push_back(
                {name, "127.0.0.1:" + std::to_string(45000 + i), ms + 50000, -1, ""});
        }
        // Signal values run from -45 down to -84. Reader 0, tag 3, minute 0 gives -45 - 21 = -66,
        // stored as -69 to -63 with a sum of 30 * -66 = -1980, which agrees with the count of 30.
        for (int t = 0; t < a.tags; ++t) {
            const int rssi = -45 - (t * 7 + i + m) % 40;
            b.tagMinutes.push_back({name, t % 2, uint32_t(1001 + i * a.tags + t), minute, 30,
                                    rssi - 3, rssi + 3, 30LL * rssi, t % 50 == 0});
        }
        // A given reader drops once in nine minutes. Five is above the limit of 3 set in siteOf
        // and one is below it: reader 5 exceeds it at minute 4, since 5 + 4 = 9.
        if ((i + m) % 9 == 0)
            b.drops.push_back({name, "127.0.0.1:" + std::to_string(40000 + i), "crc", minute,
                               i % 6 == 5 ? 5 : 1});
        // Builds 34 states, two 0 and then 32 times 2. For readers 4, 15, 26 and so on, the second
        // state turns to 1 at minutes 5, 15, 25; the offset is the length of the text in front of
        // it.
        std::string states = "{\"states\":[0,0";
        for (int s = 2; s < 34; ++s) states += ",2";
        if (i % 11 == 4 && m % 10 == 5) states.replace(std::strlen("{\"states\":[0,"), 1, "1");
        b.events.push_back({ms + 1000, name, "substations", states + "]}"});
    }
    // At minute 3 this makes the name dev93 and port 51003, the digit 5 followed by 1003. The drop
    // below reaches the same port as 51000 + m, so all three rows share one address.
    if (m % 15 == 3) {
        b.events.push_back({ms + 2000, "", "unknownReader",
                            R"({"name":"dev9)" + std::to_string(m) + R"(","address":"127.0.0.1:5)" +
                                std::to_string(1000 + m) + "\"}"});
        b.events.push_back({ms + 2500, "", "slowedDown",
                            R"({"address":"127.0.0.1:5)" + std::to_string(1000 + m) + "\"}"});
        b.drops.push_back(
            {"", "127.0.0.1:" + std::to_string(51000 + m), "name refused", minute, 4});
    }
    if (m % 7 == 2) b.kernelDrops.push_back({minute, m % 3 + 1});
    return b;
}

// SQLite keeps its write-ahead log and shared memory beside the database under these endings; they
// must go with it, or a new record could meet an old log. A file that is not there is no error.
void removeRecord(const fs::path& p) {
    for (const char* end : {"", "-wal", "-shm"}) fs::remove(p.string() + end);
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    if (!argsRead(argc, argv, &a)) {
        std::fprintf(stderr,
                     "usage: site_report_bench [--readers 1..500] [--tags 1..1000] "
                     "[--minutes 1..1440] [--plot-library FILE] [--keep RECORD]\n");
        return 2;
    }
    std::string library;
    if (!fileReadWhole(a.plotLibrary, &library)) {
        std::fprintf(stderr, "cannot read the plot library %s (Debian's libjs-d3)\n",
                     a.plotLibrary.c_str());
        return 2;
    }
    // The clock count in the name keeps runs without --keep from sharing a temporary file.
    const fs::path path =
        a.keep.empty() ? fs::temp_directory_path() /
                             ("site-report-bench-" +
                              std::to_string(Clock::now().time_since_epoch().count()) + ".sqlite")
                       : fs::path(a.keep);
    // The record starts from nothing, so a file already at the --keep path is deleted.
    removeRecord(path);
    std::string error;
    const auto made = Clock::now();
    {
        // The block ends the writer's life before the size is taken and the report reads the file.
        SiteRecord record;
        if (!record.open(path.string(), siteOf(a), kStartMs, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (int m = 0; m < a.minutes; ++m)
            if (!record.write(minuteOf(a, m), &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
        // Closes at the end of the last simulated minute, not at the real time.
        record.close(kStartMs + int64_t(a.minutes) * 60000);
    }
    const double makeSeconds = std::chrono::duration<double>(Clock::now() - made).count();
    const auto size = fs::file_size(path);

    // The report's time starts here, so making the record and loading the plot library do not
    // count; writing the page and the JSON does.
    const auto start = Clock::now();
    SiteReport report;
    if (!siteReportRead(path.string(), 0, &report, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const auto read = Clock::now();
    const SiteVerdict verdict = siteVerdictOf(report);
    const std::string json = siteVerdictJson(report, verdict);
    const std::string html = siteReportHtml(report, verdict, json, library);
    const fs::path htmlPath = path.string() + ".html";
    if (!fileReplace(htmlPath, html, &error) ||
        !fileReplace(path.string() + ".json", json, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const auto done = Clock::now();
    const double seconds = std::chrono::duration<double>(done - start).count();
    std::printf(
        "record: %d readers x %d tags x %d minutes, %.1f MB (%.1f MB an hour), made in "
        "%.1f s\n",
        a.readers, a.tags, a.minutes, double(size) / 1e6, double(size) / 1e6 * 60.0 / a.minutes,
        makeSeconds);
    // A missed target shows in the text alone; the exit code stays 0.
    std::printf(
        "report: %.2f s (read %.2f s, verdict and page %.2f s), page %.1f MB: %s (target "
        "under 5 s)\n",
        seconds, std::chrono::duration<double>(read - start).count(),
        std::chrono::duration<double>(done - read).count(), double(html.size()) / 1e6,
        seconds < 5.0 ? "met" : "MISSED");
    if (a.keep.empty()) {
        removeRecord(path);
        fs::remove(htmlPath);
        fs::remove(path.string() + ".json");
    }
    return 0;
}
