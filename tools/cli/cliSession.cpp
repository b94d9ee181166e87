#include "cliSession.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "cliCommands.h"
#include "cliPage.h"
#include "cliStdinLines.h"
#include "cliTexts.h"
#include "cliTickJson.h"
#include "eventLog.h"
#include "netAnswers.h"
#include "netKernelDrops.h"
#include "netLink.h"
#include "pageLink.h"
#include "pageRules.h"
#include "secretSource.h"
#include "tagClock.h"
#include "tagCsv.h"
#include "tagFind.h"
#include "tagRegistry.h"
#include "testSession.h"
#include "textCode.h"
#include "toolPause.h"
#include "toolRange.h"

namespace {

std::atomic<bool> stopRequested{false};
// The handler does nothing but set the flag; the loop tests it once a round and then closes down
// in the normal order.
void onSignal(int) { stopRequested = true; }

using Clock = std::chrono::steady_clock;

// One line on standard output, written whole: printf would hand a long line
// to the C library a character at a time.
void emitLine(std::string& line) {
    // The newline is added to the caller's own string, so a reused buffer has to be refilled
    // before it is emitted again.
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Without the flush, output to a pipe would sit in the C library's buffer and reach the script
    // late.
    std::fflush(stdout);
}

void emit(const nlohmann::json& j) {
    // Texts from the user are escaped where they go in; this is the backstop,
    // so no text ever stops the tool.
    std::string s = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    emitLine(s);
}

// --log: one JSON line per event, appended and flushed as it happens. A file
// that cannot be written is reported once and logging stops.
struct CliLog {
    EventLog file;

    void open(const std::string& path) {
        // No --log leaves the file closed, and events may still be passed to write.
        if (path.empty()) return;
        if (!file.open(path))
            std::fprintf(stderr, "harlowen-cli: cannot open the log %s; not logging\n",
                         path.c_str());
    }
    void write(const nlohmann::json& j) {
        // A failed write alone prints nothing; takeFailure decides whether there is a failure
        // still to be told.
        if (!file.write(j) && file.takeFailure())
            std::fprintf(stderr, "harlowen-cli: cannot write the log; not logging any more\n");
    }
};

// An event for scripts: on standard output with --json, in the log with --log,
// to the broker with --mqtt.
void event(const CliOptions& o, CliLog& log, const nlohmann::json& j) {
    if (o.json) emit(j);
    log.write(j);
    if (o.feed) o.feed->event(j);
}

// -1 where the platform cannot tell.
int64_t kernelDrops() {
    uint32_t n = 0;
    return netLinkKernelDrops(&n) ? int64_t(n) : -1;
}

void emitTick(const std::vector<TagRow>& rows, std::string& line) {
    TagRegistryCounters c = tagRegistryCounters();
    cliTickLine(
        line,
        CliTick{pageLink().loggedIn() != 0, c.count, c.offlineCount, tagClockNow(), kernelDrops()},
        rows);
    emitLine(line);
}

// The reader's answers to calls and short messages, handed from the receive
// thread to the loop with the time they came.
class AnswerQueue final : public NetAnswerObserver {
  public:
    void answered(const NetAnswer& a) override {
        std::lock_guard<std::mutex> g(lock_);
        answers_.push_back({a.kind, a.accepted, tagClockNow()});
    }
    // Returns whether an answer came; the last one is on the status line.
    bool tell(const CliOptions& o, CliLog& log) {
        std::vector<Stamped> answers;
        {
            std::lock_guard<std::mutex> g(lock_);
            answers.swap(answers_);
        }
        for (const Stamped& a : answers) {
            const char* name = a.kind == NetAnswerKind::Call ? "callAnswer" : "smsAnswer";
            event(o, log, eventStamped({{"event", name}, {"accepted", a.accepted}}, a.time));
            last_ = cliAnswerText(a.kind, a.accepted, a.time);
        }
        return !answers.empty();
    }
    const std::string& last() const { return last_; }

  private:
    struct Stamped {
        NetAnswerKind kind;
        bool accepted;
        TagTime time;
    };
    std::mutex lock_;
    std::vector<Stamped> answers_;
    std::string last_;  // loop thread only
};

// What a find or an export tells the terminal user below the page (the
// terminal's code page, like the page itself).
std::string notice;

void renderPage(const CliOptions& o, const std::string& answer) {
    const std::string& title = o.title;
    const CliPage& page = cliPage();
    std::string out = "\x1b[H\x1b[2J" + title + "\n";
    char b[256];
    std::snprintf(b, sizeof b, "设备状态 %s   标签总数 %d   掉线个数 %d   第 %d 页",
                  tagDeviceStateText(page.loggedIn), page.total, page.offline,
                  tagRegistryCounters().pageIndex + 1);
    out += b;
    const int64_t drops = kernelDrops();
    if (drops >= 0) out += "   系统丢弃 " + std::to_string(drops);
    if (!answer.empty()) out += "   " + answer;
    out += "\n\n";
    std::snprintf(b, sizeof b, "%-6s %-6s %-11s %-6s %-21s %-13s %s\n", "序号", "分站号", "卡号",
                  "欠压", "附加数据", "dB / cm", "活跃次数");
    out += b;
    for (int i = 0; i < TAG_PAGE_ROWS; ++i) {
        if (!page.used[i]) continue;
        std::string t[TAG_COLUMNS];
        tagRowTexts(page.rows[i], t);
        bool red = tagRowExpired(page.rows[i]);
        std::snprintf(b, sizeof b, "%s%-6s %-6s %-11s %-6s %-21s %-13s %s%s\n",
                      red ? "\x1b[31m" : "", t[0].c_str(), t[1].c_str(), t[2].c_str(), t[3].c_str(),
                      t[4].c_str(), t[5].c_str(), t[6].c_str(), red ? "\x1b[0m" : "");
        out += b;
    }
    out += "\n分站:";
    for (int s = 0; s < NET_SUBSTATIONS; ++s) {
        const char* text = substationStateText(pageLink().substationState(s));
        if (text) out += " " + std::to_string(s) + "=" + text;
    }
    if (o.feed) out += "\n" + o.feed->statusLine();
    if (!notice.empty()) out += "\n\n" + notice;
    out +=
        "\n\nn / p: page   call SUB TAG MODE(0-5)   stop   sms SUB TAG NO TEXT   find [SUB] TAG"
        "   export FILE   help   quit\n";
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
}

// A refusal or a failure, in the program's (the terminal's) code page; it may
// hold what the user typed, in any code page.
void refuse(const CliOptions& o, const std::string& text) {
    // Goes to UTF-8 and is escaped first, whichever way it is shown; the terminal branch then
    // turns it back into the terminal's code page.
    const std::string shown = textUtf8Escaped(textToUtf8(text));
    if (o.json) {
        // Uses emit and not event, so refusals do not go into the log.
        emit(eventStamped({{"event", "error"}, {"message", shown}}, tagClockNow()));
    } else {
        std::fprintf(stderr, "%s\n", textFromUtf8(shown).c_str());
    }
}

void find(const CliOptions& o, const CliCommand& c) {
    TagRow row{};
    const bool found =
        tagRegistryFindAndTurn(c.findTag, c.findSubstation, pageLink().loggedIn(), &row);
    if (o.json) {
        nlohmann::json j = {{"event", "find"}, {"tagId", c.findTag}, {"found", found}};
        if (c.findSubstation >= 0) j["substation"] = c.findSubstation;
        if (found) j["row"] = cliRowJson(row);
        emit(eventStamped(j, tagClockNow()));
        return;
    }
    if (!found) {
        notice = tagFindNotFoundText(TagFindRequest{c.findTag, c.findSubstation});
        return;
    }
    std::string t[TAG_COLUMNS];
    tagRowTexts(row, t);
    notice = "找到:";
    for (const std::string& s : t) notice += "  " + s;
    notice += "  首次 " + tagTimeText(row.firstSeen) + "  最后 " + tagTimeText(row.lastSeen);
}

void exportTags(const CliOptions& o, const CliCommand& c) {
    std::vector<TagRow> rows;
    tagRegistrySnapshot(rows);
    std::string error;
    if (!tagCsvWriteFile(textPath(c.text), tagCsvText(rows), &error)) {
        refuse(o, "export failed: " + textFromUtf8(error));
        // Drops the notice of an earlier success, which would otherwise stand on the page as if it
        // belonged to this export.
        notice.clear();
        return;
    }
    if (o.json) {
        emit(eventStamped({{"event", "export"},
                           {"file", textUtf8Escaped(textToUtf8(c.text))},
                           {"records", rows.size()}},
                          tagClockNow()));
    } else {
        notice = "已导出 " + std::to_string(rows.size()) + " 条记录到 " + c.text;
    }
}

// Returns false on quit.
bool execute(const CliOptions& o, const CliCommand& c, TestSession& session) {
    if (c.refusal.refused()) {
        refuse(o, c.refusal.text);
        return true;
    }
    switch (c.verb) {
        case CliVerb::NextPage:
            tagRegistryNextPage(pageLink().loggedIn());
            break;
        case CliVerb::PrevPage:
            tagRegistryPrevPage(pageLink().loggedIn());
            break;
        case CliVerb::Quit:
            return false;
        case CliVerb::Call:
            testSessionCall(session, c.call);
            break;
        case CliVerb::Stop:
            testSessionEndCall(session);
            break;
        case CliVerb::Sms:
            testSessionSms(c.sms, textToWire(c.text));
            break;
        case CliVerb::Find:
            find(o, c);
            break;
        case CliVerb::Export:
            exportTags(o, c);
            break;
        case CliVerb::Help:
            if (o.json)
                emit(eventStamped({{"event", "help"}, {"text", textToUtf8(cliCommandHelp())}},
                                  tagClockNow()));
            else
                notice = cliCommandHelp();
            break;
        case CliVerb::Unknown:
            refuse(o, "unknown command");
            break;
        case CliVerb::None:
            break;
    }
    return true;
}

// A command from the broker: carried out as the line that says the same, or
// the reason it is not (ASCII, for the result).
std::string executeRemote(const CliOptions& o, const FeedCommand& f, TestSession& session) {
    if (!netLoggedIn()) return "reader not logged in";
    const CliCommand c = cliCommandFromFeed(f);
    if (c.refusal.refused()) return "refused by the control page's rules";
    execute(o, c, session);
    return {};
}

}  // namespace

int cliRun(const CliOptions& o) {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    TestSession session;
    testSessionStart(session);

    const std::shared_ptr<CliStdinLines> typedLines = CliStdinLines::start();

    const auto start = Clock::now();
    auto nextTick = start + std::chrono::seconds(1);
    CliLog log;
    log.open(o.logPath);
    AnswerQueue answers;
    pageLink().answerAdd(&answers);
    // As a fresh link stands; a reader quicker than this loop still shows.
    EventWatch watch;
    std::vector<nlohmann::json> events;
    // Kept from one tick to the next, so a table a second allocates nothing.
    std::vector<TagRow> rows;
    std::string tickLine;
    std::vector<FeedCommandDecision> remote;
    bool running = true;
    if (!o.json) renderPage(o, answers.last());

    while (running && !stopRequested) {
        toolPauseMs(20);
        auto now = Clock::now();
        if (o.durationS > 0 && now - start >= std::chrono::duration<double>(o.durationS)) break;

        const std::deque<std::string> lines = typedLines->take();
        bool redraw = false;
        for (const std::string& line : lines) {
            running = execute(o, cliParseCommand(line), session);
            redraw = true;
            if (!running) break;
        }
        if (running && o.feed) {
            o.feed->commands(remote);
            for (const FeedCommandDecision& d : remote) {
                o.feed->commandDone(d.id, executeRemote(o, d.command, session));
                redraw = true;
            }
        }

        if (now >= nextTick) {
            nextTick += std::chrono::seconds(1);
            testSessionTick(session);
            if (o.json || log.file.on() || o.feed) {
                const uint32_t emptied = tagRegistrySnapshot(rows);
                watch.tags(rows, emptied, tagClockNow(), events);
                for (const nlohmann::json& e : events) event(o, log, e);
                events.clear();
                if (o.json) emitTick(rows, tickLine);
            }
            if (o.feed) o.feed->second();
            redraw = true;
        }

        if (answers.tell(o, log)) redraw = true;
        uint8_t states[NET_SUBSTATIONS];
        for (int s = 0; s < NET_SUBSTATIONS; ++s) states[s] = pageLink().substationState(s);
        watch.link(pageLink().loggedIn(), states, NET_SUBSTATIONS, tagClockNow(), events);
        for (const nlohmann::json& e : events) event(o, log, e);
        events.clear();
        if (o.feed && o.feed->tell()) redraw = true;
        if (redraw && !o.json) renderPage(o, answers.last());
    }
    testSessionStop(session);
    pageLink().answerRemove(&answers);
    answers.tell(o, log);
    return 0;
}

void cliAddCommonOptions(CLI::App& app, CliOptions& o, std::string& passwordFile,
                         const char* secretWhat) {
    app.add_option("--password-file", passwordFile,
                   std::string("file whose first line is the ") + secretWhat +
                       " (else $HARLOWEN_PASSWORD, else the factory default)");
    app.add_flag("--json", o.json, "JSON lines on stdout, commands on stdin");
    app.add_option("--duration", o.durationS, "stop after this many seconds")
        ->check(toolFiniteRange(0, TOOL_DURATION_MAX_S));
    app.add_option("--log", o.logPath, "append one JSON line per event to this file");
    app.add_flag("--trace", o.trace,
                 "each frame in and out with its fate, and the link's trace texts, as lines on "
                 "stderr (JSON lines with --json)");
}

bool cliReadPassword(const std::string& passwordFile, std::string* password) {
    std::string error;
    // With no file named, the sources behind it are tried in the order the option's help gives.
    if (secretRead(passwordFile, password, &error)) return true;
    std::fprintf(stderr, "harlowen-cli: %s\n", error.c_str());
    return false;
}
