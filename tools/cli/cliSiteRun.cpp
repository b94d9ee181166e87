/*
 * Runs a whole site in the console: opens the readers' port, shows a live page or prints JSON
 * lines, and carries out commands from standard input and the broker. cliSiteRun owns the parts
 * and joins them through the monitor, which takes what the links tell, serves the record and the
 * feed, and gives back events for Lines. Its loop wakes about every 20 ms, takes commands, ticks
 * once a second, hands events on and redraws after a change. Run holds the repeating calls and the
 * notice on the page. Shutdown goes outwards from the links: capture, writer, record, then feed.
 */
#include "cliSiteRun.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "cliCapture.h"
#include "cliSiteCommands.h"
#include "cliSiteFeed.h"
#include "cliSiteLinks.h"
#include "cliSiteView.h"
#include "cliStdinLines.h"
#include "cliTexts.h"
#include "cliTickJson.h"
#include "cliTrace.h"
#include "eventLog.h"
#include "feedPublisher.h"
#include "fileRead.h"
#include "netLink.h"
#include "pageRules.h"
#include "siteRecord.h"
#include "siteRecordWriter.h"
#include "siteSecrets.h"
#include "tagClock.h"
#include "tagFind.h"
#include "textCode.h"
#include "toolArgs.h"
#include "toolPause.h"
#include "toolRange.h"
#include "traceLine.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* const PROGRAM = "harlowen-cli";
// Its rows of the console tools' exit code table (toolExits.h).
constexpr int EXIT_OPEN_FAILED = 3;
constexpr int EXIT_FILE = 9;
// Light-mode code and alert length that end a call, and the length of an
// alert, as the test tools send them.
constexpr int STOP_CODE = 255;
constexpr int STOP_LENGTH = 1;
constexpr int ALERT_LENGTH = 5;
// The rows of one reader's table a terminal is shown at most.
constexpr size_t TABLE_ROWS_SHOWN = 40;

// The signal handler does no more than set this; the loop sees it at its next pass and does the
// closing itself.
std::atomic<bool> stopRequested{false};
void onSignal(int) { stopRequested = true; }

// Wall-clock time for the record and the monitor. The loop times its ticks and the duration by
// steady_clock instead, so setting the system clock does not shift them.
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// For refusals before the run starts, which go to stderr even with --json; Run::refuse() takes
// those during the run.
int refuse(const std::string& utf8) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, textFromUtf8(textTerminalEscaped(utf8)).c_str());
    return TOOL_EXIT_USAGE;
}

// The event lines: stdout with --json, the log with --log. The broker has
// its own from the monitor.
class Lines {
  public:
    // A log that cannot be opened does not stop the run; it is reported once, here.
    Lines(bool json, const std::string& logPath) : json_(json) {
        if (logPath.empty()) return;
        if (!log_.open(logPath))
            std::fprintf(stderr, "%s: cannot open the log %s; not logging\n", PROGRAM,
                         logPath.c_str());
    }
    // Asked before each monitor tick, to tell whether anyone here takes event lines.
    bool wanted() const { return json_ || log_.on(); }
    void event(const json& j) {
        if (json_) print(j);
        // A false from write() alone prints nothing; takeFailure() must be true as well.
        if (!log_.write(j) && log_.takeFailure())
            std::fprintf(stderr, "%s: cannot write the log; not logging any more\n", PROGRAM);
    }
    // Only on stdout (the tick, a table, a find, a refusal).
    void print(const json& j) {
        if (!json_) return;
        // Invalid UTF-8 is replaced, where the default handler would throw and end the run. The
        // indent of -1 keeps each object on one line, as JSON lines need.
        std::string s = j.dump(-1, ' ', false, json::error_handler_t::replace);
        s += '\n';
        std::fwrite(s.data(), 1, s.size(), stdout);
        // A pipe is otherwise buffered in blocks, and a program reading it would get events late.
        std::fflush(stdout);
    }
    bool json() const { return json_; }

  private:
    const bool json_;
    EventLog log_;
};

// A call goes out again each second until stopped, as listen's does.
struct Calls {
    // Keyed by the reader's UTF-8 name, so a reader has at most one call going.
    std::map<std::string, CallRequest> active;
};

// Carries out the commands, typed or from the broker, and draws the page. Everything it refers to
// is borrowed from cliSiteRun, which declares it earlier and so keeps it longer; feed may be null.
// The UTC offset for the page is the one at the start of the run.
class Run {
  public:
    Run(const CliSiteRunArgs& a, SiteMonitor& monitor, CliSiteLinks& links, Lines& lines,
        CliSiteFeed* feed, int offset)
        : a_(a), monitor_(monitor), links_(links), lines_(lines), feed_(feed), offset_(offset) {}

    // With --json the reason goes out at once as an error event; on the terminal it waits in
    // notice_ for the next draw().
    void refuse(const std::string& utf8) {
        const std::string text = textUtf8Escaped(utf8);
        if (lines_.json())
            lines_.print(eventStamped({{"event", "error"}, {"message", text}}, tagClockNow()));
        else
            notice_ = textFromUtf8(textTerminalEscaped(utf8));
    }

    // False on quit.
    bool execute(const std::string& line) {
        // The line comes in the terminal's encoding and is converted first, because the site's
        // reader names are UTF-8.
        const CliSiteCommand c = cliParseSiteCommand(
            textToUtf8(line), [&](const std::string& n) { return monitor_.knows(n); });
        // Must come before the table test: a table line with extra words is refused but has table
        // set too.
        if (c.refused()) {
            refuse(c.refusalText());
            return true;
        }
        if (c.table) {
            table(c.reader);
            return true;
        }
        switch (c.command.verb) {
            case CliVerb::Quit:
                return false;
            case CliVerb::Call:
            case CliVerb::Stop:
            case CliVerb::Sms:
                // Only call and sms can be refused here: toReader() returns true for a stop, even
                // when the reader has no call.
                if (!toReader(c)) refuse("读卡器 " + c.reader + " 未登录");
                break;
            case CliVerb::Find:
                find(c.command);
                break;
            case CliVerb::Help:
                if (lines_.json())
                    lines_.print(eventStamped(
                        {{"event", "help"}, {"text", textToUtf8(cliSiteCommandHelp())}},
                        tagClockNow()));
                else
                    notice_ = cliSiteCommandHelp();
                break;
            case CliVerb::Unknown:
                refuse("unknown command");
                break;
            default:
                break;
        }
        return true;
    }

    // A command from the broker for reader, carried out as the line naming
    // that reader would be; the reason it is not (ASCII, for the result).
    std::string executeRemote(const std::string& reader, const FeedCommand& f) {
        // Typed names are checked while the line is parsed; a broker command skips that parser, so
        // its reader is checked here.
        if (!monitor_.knows(reader)) return "no reader of that name in the site";
        CliSiteCommand c;
        c.reader = reader;
        c.command = cliCommandFromFeed(f);
        if (c.refused()) return "refused by the control page's rules";
        if (!toReader(c)) return "reader not logged in";
        return {};
    }

    void second() {
        // The result of the repeated alarm is ignored on purpose of the list: a reader that drops
        // out keeps its entry in calls_, and its call goes out again once it has logged back in,
        // until it is stopped.
        links_.tick();
        for (const auto& [reader, r] : calls_.active)
            links_.alarm(reader, r.substation, r.tagId, r.lightMode, ALERT_LENGTH);
    }

    void draw(const std::string& recording) {
        if (lines_.json()) return;
        CliSiteViewExtra extra;
        extra.title = title_;
        extra.recording = recording;
        if (feed_) extra.feed = feed_->statusLine();
        // The notice is not cleared by drawing; it stays on the page until another command sets a
        // new one.
        extra.notice = notice_;
        const std::string page = cliSiteViewText(monitor_.view(), extra, offset_);
        std::fwrite(page.data(), 1, page.size(), stdout);
        std::fflush(stdout);
    }

    std::string title_;

  private:
    // Call, stop or sms to c.reader; false when it is not logged in (nothing sent).
    bool toReader(const CliSiteCommand& c) {
        switch (c.command.verb) {
            case CliVerb::Call: {
                // A new call ends the reader's call before it, as listen's does.
                stop(c.reader);
                // By now the old call is gone. If the new one cannot be sent, the reader is left
                // with no call at all.
                const CallRequest& r = c.command.call;
                if (!links_.alarm(c.reader, r.substation, r.tagId, r.lightMode, ALERT_LENGTH))
                    return false;
                // Entered only after the first alarm went through, so a refused call is not
                // repeated by second().
                calls_.active[c.reader] = r;
                return true;
            }
            case CliVerb::Stop:
                stop(c.reader);
                return true;
            case CliVerb::Sms: {
                std::string text = textToWire(textFromUtf8(c.command.text));
                // Cut after the conversion, so the limit counts bytes in the wire's code page and
                // not UTF-8 bytes, whose number differs for Chinese text.
                if (text.size() > PAGE_SMS_TEXT_MAX) text.resize(PAGE_SMS_TEXT_MAX);
                return links_.sms(c.reader, c.command.sms, text);
            }
            default:
                return true;
        }
    }

    void stop(const std::string& reader) {
        auto at = calls_.active.find(reader);
        if (at == calls_.active.end()) return;
        // The result does not matter: when the reader is not logged in nothing is sent, but the
        // entry goes all the same, so the call does not start again at its next login. The entry
        // is erased last because the alarm reads from it.
        links_.alarm(reader, at->second.substation, at->second.tagId, STOP_CODE, STOP_LENGTH);
        calls_.active.erase(at);
    }

    void table(const std::string& reader) {
        std::vector<TagRow> rows;
        monitor_.rows(reader, rows);
        // JSON gets every row. The terminal gets TABLE_ROWS_SHOWN at most: of 55 rows it shows 40,
        // and the last line says that 15 more exist.
        if (lines_.json()) {
            json j = {{"event", "table"}, {"reader", textUtf8Escaped(reader)}};
            json r = json::array();
            for (const TagRow& row : rows) r.push_back(cliRowJson(row));
            j["rows"] = std::move(r);
            lines_.print(eventStamped(j, tagClockNow()));
            return;
        }
        std::string n = cliTerminalCell(reader, cliTextColumns(reader)) + " 的标签 " +
                        std::to_string(rows.size()) + " 个";
        for (size_t i = 0; i < rows.size() && i < TABLE_ROWS_SHOWN; ++i) {
            std::string t[TAG_COLUMNS];
            tagRowTexts(rows[i], t);
            n += "\n ";
            for (const std::string& s : t) n += "  " + s;
        }
        if (rows.size() > TABLE_ROWS_SHOWN)
            n += "\n  还有 " + std::to_string(rows.size() - TABLE_ROWS_SHOWN) + " 个";
        notice_ = n;
    }

    void find(const CliCommand& c) {
        const auto found = monitor_.find(c.findTag, c.findSubstation);
        if (lines_.json()) {
            json j = {{"event", "find"}, {"tagId", c.findTag}, {"found", !found.empty()}};
            // A negative substation means that none was typed; it is then left out rather than
            // printed as a number.
            if (c.findSubstation >= 0) j["substation"] = c.findSubstation;
            json at = json::array();
            for (const auto& [reader, row] : found)
                at.push_back({{"reader", textUtf8Escaped(reader)}, {"row", cliRowJson(row)}});
            j["readers"] = std::move(at);
            lines_.print(eventStamped(j, tagClockNow()));
            return;
        }
        // JSON reports a miss as found false with an empty readers array; the terminal gets a
        // sentence instead.
        if (found.empty()) {
            notice_ = tagFindNotFoundText(TagFindRequest{c.findTag, c.findSubstation});
            return;
        }
        // One line for each reader that holds the tag, ending with the time it was last seen
        // there.
        notice_ = "找到:";
        for (const auto& [reader, row] : found) {
            std::string t[TAG_COLUMNS];
            tagRowTexts(row, t);
            notice_ += "\n  " + cliTerminalCell(reader, cliTextColumns(reader));
            for (const std::string& s : t) notice_ += "  " + s;
            notice_ += "  最后 " + tagTimeText(row.lastSeen);
        }
    }

    const CliSiteRunArgs& a_;
    SiteMonitor& monitor_;
    CliSiteLinks& links_;
    Lines& lines_;
    CliSiteFeed* feed_;
    const int offset_;
    Calls calls_;
    std::string notice_;
};

// --trace and --capture of the whole site: every frame of every reader (and
// of the strangers), and the links' trace texts.
class SiteDiag final : public NetDiagObserver {
  public:
    SiteDiag(bool trace, bool json, bool capture) : trace_(trace), json_(json), capture_(capture) {}
    void frame(const NetDiagFrame& f) override {
        // Stands before the trace test because a capture may run without --trace.
        if (capture_) cliCaptureFrame(f);
        if (!trace_) return;
        // Read again for each frame, so trace times follow a change of UTC offset during a long
        // run.
        const int offset = tagClockSystem().utcOffsetMinutes;
        traceWriteLine(json_ ? cliTraceFrameJson(f, offset) : cliTraceFrameText(f, offset));
    }
    void trace(const char* text) override {
        if (trace_)
            traceWriteLine(
                cliTraceTextLine(netDiagNow(), text, tagClockSystem().utcOffsetMinutes, json_));
    }

  private:
    const bool trace_, json_, capture_;
};

// The record's failure, told by the writer's thread once.
struct RecordState {
    // Guards failed, which the writer's thread sets and the loop reads for the page. An empty
    // failed means that no failure has been told.
    std::mutex lock;
    std::string failed;
};

}  // namespace

void cliAddSiteRunOptions(CLI::App& site, CliSiteRunArgs& a) {
    site.add_option("--site", a.siteFile, "the site file (JSON) of the readers to run");
    site.add_option("--port", a.port, "UDP port every reader logs in to")
        ->check(CLI::Range(1, 65535));
    // expected(0, 1) lets --record stand without a name. cliSiteRun therefore goes by a.record to
    // decide whether to record, and by an empty recordFile to make up a name.
    site.add_option("--record", a.recordFile,
                    "record the run in this SQLite file (appended to when it holds runs); "
                    "without a name, 站点记录-YYYYMMDD-HHMMSS.sqlite in the current folder")
        ->expected(0, 1);
    site.add_option("--duration", a.durationS, "stop after this many seconds")
        ->check(toolFiniteRange(0, TOOL_DURATION_MAX_S));
    site.add_flag("--json", a.json, "JSON lines on stdout, commands on stdin");
    site.add_option("--log", a.logPath, "append one JSON line per event to this file");
    site.add_flag("--trace", a.trace,
                  "each frame in and out of every reader with its fate, and the trace texts, as "
                  "lines on stderr (JSON lines with --json)");
    site.add_option("--capture", a.captureFile,
                    "write every frame of every reader to this pcap file as it passes");
}

std::string cliSiteRecordName(const TagTime& t) {
    // Zero padding keeps the fields at fixed width, so names sort by time: 7:05:03 is written
    // 070503. With a four-digit year the text takes 12 bytes of UTF-8, 23 ASCII characters and the
    // ending zero, 36 of the 64.
    char b[64];
    std::snprintf(b, sizeof b, "站点记录-%04d%02d%02d-%02d%02d%02d.sqlite", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return b;
}

// A bad site file or refused broker options return before the port is touched. From the opening of
// the port onwards nothing returns early: exitCode carries the result down to the shutdown at the
// end, which every such path needs.
int cliSiteRun(const CliSiteRunArgs& a) {
    const fs::path sitePath = textPath(a.siteFile);
    std::string bytes, error;
    if (!fileReadWhole(sitePath, &bytes)) return refuse("cannot read " + sitePath.u8string());
    Site site;
    std::map<std::string, std::string> passwords;
    if (!siteFileParse(bytes, sitePath.u8string(), &site, &error) ||
        !sitePasswords(site, sitePath.parent_path(), &passwords, &error))
        return refuse(error);

    int refused = 0;
    std::vector<std::string> readerNames;
    for (const SiteReader& r : site.readers) readerNames.push_back(r.name);
    // A null feed is no failure in itself, as it also means that --mqtt was not given; only
    // refused tells the two apart.
    std::unique_ptr<CliSiteFeed> feed = cliSiteFeedStart(a.feed, site.name, readerNames, &refused);
    if (refused) return refused;

    const int64_t startMs = nowMs();
    SiteRecord record;
    std::unique_ptr<SiteRecordWriter> writer;
    RecordState recordState;
    std::string recordName;
    if (a.record) {
        recordName =
            a.recordFile.empty() ? cliSiteRecordName(tagClockSystem()) : textToUtf8(a.recordFile);
        if (!record.open(recordName, site, startMs, &error)) {
            std::fprintf(stderr, "%s: %s\n", PROGRAM,
                         textFromUtf8(textTerminalEscaped(error)).c_str());
            // The feed is already running at this point, so it has to be ended before leaving.
            if (feed) feed->finish();
            return EXIT_FILE;
        }
        // Called on the writer's thread. It prints the failure itself and leaves the reason in
        // recordState, from which the page takes it at the next redraw.
        writer = std::make_unique<SiteRecordWriter>(record, [&recordState](const std::string& why) {
            std::fprintf(stderr, "%s: 站点记录无法写入（%s），运行继续，不再记录\n", PROGRAM,
                         textFromUtf8(textTerminalEscaped(why)).c_str());
            std::lock_guard<std::mutex> g(recordState.lock);
            recordState.failed = why;
        });
    }

    // The monitor gets plain pointers, null for an output that is off. It must therefore not be
    // called after writer.reset() below.
    SiteMonitorOutputs outputs;
    outputs.record = writer.get();
    outputs.feed = feed ? &feed->publisher() : nullptr;
    SiteMonitor monitor(site, startMs, outputs);
    Lines lines(a.json, a.logPath);

    netStartup();
    const bool capturing = !a.captureFile.empty();
    SiteDiag diag(a.trace, a.json, capturing);
    // Has to come before the port opens: frames can reach diag from then on, while the file is
    // created only after the opening has succeeded.
    if (capturing) cliCaptureHold();
    int opened = NET_OPEN_FAILED;
    std::unique_ptr<CliSiteLinks> links =
        cliSiteLinksOpen(uint16_t(a.port), site, passwords, monitor,
                         a.trace || capturing ? &diag : nullptr, a.trace, &opened);
    // The links have made their own copies in the wire's code page, so this one is no longer
    // needed.
    passwords.clear();
    int exitCode = 0;
    if (!links || opened != NET_OPEN_OK) {
        std::fprintf(stderr,
                     opened == NET_OPEN_PORT_IN_USE ? "%s: UDP port %d is in use\n"
                                                    : "%s: cannot open UDP port %d\n",
                     PROGRAM, a.port);
        // The file is tried only once the port is open, so a port in use does not touch a capture
        // file of that name.
        exitCode = EXIT_OPEN_FAILED;
    } else if (capturing && !cliCaptureCreate(a.captureFile)) {
        links->close();
        exitCode = EXIT_FILE;
    }

    int asked = 0, granted = 0;
    // links is null after a failed open; testing exitCode first keeps the call off a null pointer,
    // here and in the block below.
    if (exitCode == 0 && links->recvBuffer(&asked, &granted)) {
        // A buffer smaller than asked is said once, as listen says it.
        const std::string notice = cliRecvBufferNotice(asked, granted);
        if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
    }

    if (exitCode == 0) {
        // Installed once everything is open; until then a signal has its default effect.
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        Run run(a, monitor, *links, lines, feed.get(), tagClockSystem().utcOffsetMinutes);
        run.title_ = "harlowen-cli site " + site.name + "  端口 " + std::to_string(a.port) +
                     "  读卡器 " + std::to_string(site.readers.size());
        const std::shared_ptr<CliStdinLines> typedLines = CliStdinLines::start();
        const auto start = std::chrono::steady_clock::now();
        auto nextTick = start + std::chrono::seconds(1);
        std::vector<json> events;
        std::vector<FeedSiteCommand> remote;
        // Takes the lock because the writer's thread may be storing its failure at that moment.
        const auto recording = [&]() -> std::string {
            if (!writer) return "";
            std::lock_guard<std::mutex> g(recordState.lock);
            return recordState.failed.empty() ? "站点记录 " + recordName
                                              : "站点记录已停止（" + recordState.failed + "）";
        };
        // Shows the page at once; otherwise it would stay blank until the first tick or typed
        // line.
        run.draw(recording());
        for (bool running = true; running && !stopRequested;) {
            toolPauseMs(20);
            const auto now = std::chrono::steady_clock::now();
            // A duration of 0 sets no limit.
            if (a.durationS > 0 && now - start >= std::chrono::duration<double>(a.durationS)) break;
            const std::deque<std::string> typed = typedLines->take();
            bool redraw = !typed.empty();
            // The assignment is meant: quit makes running false and drops the lines typed after
            // it. Broker commands are then skipped, but the rest of this pass still runs, so
            // events already waiting are handed out.
            for (const std::string& line : typed)
                if (!(running = run.execute(line))) break;
            if (running && feed) {
                feed->commands(remote);
                for (const FeedSiteCommand& c : remote) {
                    // The command is carried out while the arguments are evaluated, so
                    // commandDone() reports a result that already stands.
                    feed->commandDone(c.reader, c.decision.id,
                                      run.executeRemote(c.reader, c.decision.command));
                    redraw = true;
                }
            }
            if (now >= nextTick) {
                // Counted from the planned time and not from now, so that delays do not add up: a
                // pass at 1.013 s sets the next tick to 2.000, not 2.013. After a stall the missed
                // ticks follow one per pass.
                nextTick += std::chrono::seconds(1);
                // Comes before the monitor's tick, because it hands the monitor the substation
                // states just read from the links.
                run.second();
                monitor.tick(nowMs(), lines.wanted() || feed, events);
                redraw = true;
            } else {
                // Between ticks events are fetched on each pass, so they go out within about 20 ms
                // and need not wait for the second.
                monitor.poll(events);
            }
            for (const json& e : events) {
                // The tick goes to stdout only; in the log it would add a line every second.
                if (e.value("event", "") == "tick")
                    lines.print(e);
                else
                    lines.event(e);
            }
            events.clear();
            // tell() has to run before told() is asked, as told() speaks of the last tell().
            if (feed && feed->tell()) redraw = true;
            // The broker lost, dropping or back: the record keeps it beside the run.
            if (feed && writer && !feed->told().empty())
                writer->event(SiteRecordEvent{nowMs(), "", "broker",
                                              json({{"message", feed->told()}}).dump()});
            if (redraw) run.draw(recording());
        }
        // The links close first: their receive thread has then ended and the readers' departures
        // have reached the monitor, so end() can give out the last events complete.
        links->close();
        monitor.end(nowMs(), events);
        for (const json& e : events) lines.event(e);
        events.clear();
    }
    links.reset();  // nothing tells the capture any more
    if (capturing) cliCaptureStop();
    // Reset by hand and not left to the end of the function: recordState is declared after writer
    // and would be destroyed before it, while the writer's callback still refers to it. The record
    // must also stay open until the queue is written.
    writer.reset();  // what is queued is written
    if (a.record) record.close(nowMs());
    // Last, so that what the monitor handed the publisher at the end of the run can still go out.
    if (feed) feed->finish();
    return exitCode;
}
