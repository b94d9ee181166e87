// harlowen-cli --mqtt on Linux: the feed of the one reader to a broker
// through libmosquitto.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "cliFeed.h"
#include "cliSiteFeed.h"
#include "feedCommands.h"
#include "feedMosquitto.h"
#include "feedPublisher.h"
#include "feedSiteCommands.h"
#include "netReports.h"
#include "tagClock.h"
#include "tagRegistry.h"
#include "textCode.h"
#include "toolArgs.h"

namespace {

const char* const PROGRAM = "harlowen-cli";
constexpr auto DRAIN_AT_END = std::chrono::seconds(2);

// The reader the link's reports go to, besides the registry.
std::atomic<FeedReader*> reportReader{nullptr};

// The sink's functions get no object to work on, so the feed's reader is found through
// reportReader. The registry is updated first and in any case; the feed gets its copy only while a
// reader is set.
void reportTag(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi, const uint8_t* extra,
               int extraLen) {
    tagRegistryUpdate(tagId, substation, state, rssi, extra, extraLen);
    // Loaded once, so the pointer tested is the pointer used even if finish() clears it in
    // between.
    if (FeedReader* r = reportReader.load())
        r->report(tagId, substation, state, rssi, extra, extraLen, tagClockNow());
}

const NetReportSink kToRegistryAndFeed = {reportTag, tagRegistryReset};

std::string shown(const std::string& text) { return textUtf8Escaped(textToUtf8(text)); }

// The password file's first line; a file others may read is refused, as ssh
// refuses such a key.
bool readPasswordFile(const std::string& file, std::string* password, std::string* error) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) {
        *error = "--mqtt-password-file: cannot read " + shown(file);
        return false;
    }
    // Any bit for group or others refuses the file: 0640 & 077 is 040, 0600 & 077 is 0. stat()
    // follows links, so the mode is that of the file itself.
    if (st.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        *error = "--mqtt-password-file: permissions " + std::string(mode) + " for " + shown(file) +
                 " are too open; it must be readable by its owner only (chmod 600)";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    // getline() takes the newline off and the loop below a CR before it. An empty file fails here
    // and is refused; a first line with nothing on it succeeds with an empty password.
    std::string line;
    if (!in || !std::getline(in, line)) {
        *error = "--mqtt-password-file: cannot read " + shown(file);
        return false;
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    *password = line;
    return true;
}

std::string hostName() {
    char b[256] = {};
    // gethostname() need not terminate a name it had to cut; the array starts zeroed and its last
    // byte is kept out of reach, so b ends in a zero either way.
    if (gethostname(b, sizeof b - 1) != 0 || b[0] == 0) return "harlowen";
    return b;
}

// The live view's line on the broker.
std::string feedLine(const FeedStatus& s, const std::string& broker) {
    std::string line = "MQTT " + broker + (s.up ? "  已连接" : "  未连接，正在重连");
    if (!s.up && !s.problem.empty()) line += "（" + s.problem + "）";
    if (s.dropped != 0) line += "  已丢弃 " + std::to_string(s.dropped) + " 条消息";
    return line;
}

// What a feed tells of its broker: each notice and a refused subscription
// once on stderr, and the live view's line.
class BrokerWatch {
  public:
    BrokerWatch(std::string broker, bool commands)
        : broker_(std::move(broker)), commands_(commands) {}

    const std::string& line() const { return line_; }
    const std::string& notice() const { return notice_; }

    // Handed to the broker client: it runs on the client's thread, and what
    // it holds outlives this object if that thread is left behind.
    std::function<void(bool)> onSubscribed() const {
        // Atomic, as tell() reads it on the caller's thread while the client's thread writes it.
        return [s = subscription_](bool granted) { *s = granted ? 1 : 0; };
    }

    // True when the line changed.
    bool tell(const FeedStatus& s, const std::string& commandTopic) {
        notice_ = feedNotice(told_, s, broker_);
        if (!notice_.empty()) std::fprintf(stderr, "%s: %s\n", PROGRAM, notice_.c_str());
        const int granted = subscription_->load();
        // Told on the change to 0 only: -1 to 0 prints, a further 0 is quiet, and after a 1 in
        // between the next 0 prints again.
        if (granted == 0 && toldGranted_ != 0)
            std::fprintf(stderr, "%s: the broker %s refused the subscription to %s; no commands\n",
                         PROGRAM, broker_.c_str(), textUtf8Escaped(commandTopic).c_str());
        toldGranted_ = granted;
        std::string line = lineOf(s);
        if (line == line_) return false;
        line_ = std::move(line);
        return true;
    }

    void start(const FeedStatus& s) { line_ = lineOf(s); }

    // At the end: what never reached the broker.
    void ended(const FeedStatus& s) const {
        // What is still queued once the client has stopped is lost too: 3 dropped and 2 queued are
        // told as 5. So the status has to be taken after client_.stop().
        const uint64_t lost = s.dropped + s.queued;
        if (lost != 0)
            std::fprintf(stderr, "%s: %llu messages never reached the broker %s\n", PROGRAM,
                         static_cast<unsigned long long>(lost), broker_.c_str());
    }

  private:
    std::string lineOf(const FeedStatus& s) const {
        std::string line = feedLine(s, broker_);
        // Only 0 reads as refused; while the broker has not answered, the flag is -1 and the line
        // already says that commands are taken.
        if (commands_) line += subscription_->load() == 0 ? "  命令订阅被拒绝" : "  接收命令";
        return line;
    }

    const std::string broker_;
    const bool commands_;
    // The broker's answer to the subscription: -1 none yet, 0 refused, 1 granted.
    std::shared_ptr<std::atomic<int>> subscription_ = std::make_shared<std::atomic<int>>(-1);
    int toldGranted_ = -1;
    FeedTold told_;
    std::string notice_;  // what the last tell() printed
    std::string line_;
};

// The feed of one reader. Events and states go to reader_, the second's tick to publisher_, and
// client_ carries what they publish to the broker; commands take the way back through commands_,
// where they wait until the loop fetches them. reportReader is one for the whole program, so only
// one such object may be at work at a time.
class CliFeedMqtt final : public CliEventFeed {
  public:
    CliFeedMqtt(std::shared_ptr<FeedPublisher> publisher, FeedMqttOptions options,
                const CliFeedReader& reader, bool commands)
        : publisher_(publisher),
          reader_(publisher->reader(reader.name, tagTimeText(tagClockNow()))),
          commands_(commands ? std::make_shared<FeedCommands>(reader_) : nullptr),
          address_(reader.address),
          watch_(feedUrlText(options.url), commands),
          client_(publisher, withCommands(std::move(options))) {
        // Set before the client starts, so tag reports reach the feed from then on, connected or
        // not.
        reportReader = &reader_;
        client_.start();
        watch_.start(publisher_->status());
    }
    // A tool that ends before its link ran still says offline.
    ~CliFeedMqtt() override { finish(); }

    const NetReportSink* reports() override { return &kToRegistryAndFeed; }

    void event(const nlohmann::json& e) override {
        reader_.event(e);
        // Every event is handed on, but only these two change the state. e has to be a JSON
        // object, as value() throws on anything else.
        const std::string name = e.value("event", "");
        if (name != "login" && name != "logout") return;
        in_ = name == "login";
        // The address is known once the reader is logged in, so it is asked for at login and kept
        // for the states sent at logout and in finish().
        if (in_) lastAddress_ = address_();
        reader_.state(
            {in_ ? FeedLinkState::In : FeedLinkState::Out, e.value("time", ""), lastAddress_});
    }

    void second() override { publisher_->second(FeedClock::now()); }

    bool tell() override { return watch_.tell(publisher_->status(), reader_.commandTopic()); }

    std::string statusLine() override { return watch_.line(); }

    void commands(std::vector<FeedCommandDecision>& out) override {
        if (commands_)
            commands_->take(out);
        else
            out.clear();
    }

    void commandDone(const nlohmann::json& id, const std::string& reason) override {
        if (commands_) commands_->answer(id, reason);
    }

    void finish() override {
        // The destructor calls finish() as well, so after an explicit call the second one must not
        // send the end twice.
        if (finished_) return;
        finished_ = true;
        // Without a logout event the last state would go on saying logged in, so it is set to Out
        // here, before toolEnding() and before the client gets its time to send.
        if (in_) reader_.state({FeedLinkState::Out, tagTimeText(tagClockNow()), lastAddress_});
        publisher_->toolEnding();
        client_.stop(DRAIN_AT_END);
        // Cleared while reader_ still exists; a report after this object is gone would otherwise
        // go through a dangling pointer.
        reportReader = nullptr;
        watch_.ended(publisher_->status());
    }

  private:
    // The client hands the cmd topic's messages to commands_ on its own
    // thread; what it holds outlives this object if the thread is left behind.
    FeedMqttOptions withCommands(FeedMqttOptions options) {
        if (!commands_) return options;
        options.commandTopic = reader_.commandTopic();
        options.onCommand = [c = commands_](const std::string&, const void* payload, size_t size,
                                            bool retained) {
            c->received(payload, size, retained);
        };
        options.onSubscribed = watch_.onSubscribed();
        return options;
    }

    std::shared_ptr<FeedPublisher> publisher_;
    FeedReader& reader_;
    std::shared_ptr<FeedCommands> commands_;  // null without --mqtt-commands
    std::function<std::string()> address_;
    BrokerWatch watch_;
    // Has to stay below reader_, commands_ and watch_: members are built in the order they are
    // declared, and withCommands() uses all three for this one's options. watch_ also reads
    // options.url, which must happen before the options are moved from.
    FeedMqttClient client_;
    bool in_ = false;
    std::string lastAddress_;
    bool finished_ = false;
};

}  // namespace

void cliAddFeedOptions(CLI::App& app, CliFeedArgs& a, const char* siteDefault) {
    // Only here for the numbers in the help text, so they follow the defaults of FeedLimits;
    // shifting the bytes right by 20 gives MiB, so 8388608 would read 8.
    const FeedLimits limits;
    // CLI11 keeps references to the fields of a and fills them while parsing, so a has to outlive
    // that. siteDefault is only shown in the help; the start functions choose the real default.
    app.add_option("--mqtt", a.url,
                   "publish the tag feed to this MQTT broker: mqtt://HOST[:PORT] (1883) or "
                   "mqtts://HOST[:PORT] (8883, TLS)");
    app.add_option("--mqtt-cafile", a.cafile,
                   "mqtts: the CA certificate (PEM) that the broker's certificate is checked "
                   "with (default: the system's)");
    app.add_option("--mqtt-user", a.user, "user name at the broker");
    app.add_option("--mqtt-password-file", a.passwordFile,
                   std::string("file whose first line is the broker password, readable by its "
                               "owner only (else $") +
                       CLI_FEED_PASSWORD_ENV + ")");
    app.add_option("--mqtt-site", a.site,
                   std::string("the site level of the topics (default: ") + siteDefault + ")");
    app.add_option("--mqtt-qos", a.qos, "QoS of the tags topic (default 0)")
        ->check(CLI::Range(0, 2));
    app.add_flag("--mqtt-commands", a.commands,
                 "take call, stop and sms as JSON from harlowen/SITE/READER/cmd (QoS 1), each "
                 "answered on .../cmd/result; off without it");
    // After the commands' own help, which the caller set first.
    app.footer(app.get_footer() + "\n\n" +
               "Broker feed: harlowen/SITE/READER/state (retained), .../events (QoS 1), "
               ".../tags (once a second), harlowen/SITE/tool/state (retained online; offline as "
               "the last will). Messages wait for the broker in a queue of at most " +
               std::to_string(limits.messages) + " messages and " +
               std::to_string(limits.bytes >> 20) + " MiB, none older than " +
               std::to_string(limits.age.count()) + " s; at most " +
               std::to_string(limits.reportsPerSecond) +
               " reports a second go into one tags message. While the broker is away the tool "
               "reconnects (1 s, doubling to 30 s), keeps the newest messages and counts the "
               "dropped ones.\n\n"
               "Commands (--mqtt-commands), one JSON object a message, at most " +
               std::to_string(FEED_COMMAND_BYTES_MAX) +
               " bytes, as the commands above:\n"
               "  {\"cmd\":\"call\",\"substation\":0,\"tag\":1234,\"mode\":1,\"id\":7}\n"
               "  {\"cmd\":\"stop\"}\n"
               "  {\"cmd\":\"sms\",\"substation\":0,\"tag\":1234,\"number\":12,\"text\":\"...\"}\n"
               "answered with {\"id\":...,\"ok\":true|false,\"reason\":\"...\"}; a refused one "
               "(not JSON, unknown cmd or field, a number out of range, text not UTF-8 or beyond "
               "GBK or " +
               std::to_string(FEED_COMMAND_TEXT_MAX) +
               " bytes, retained, reader not logged in) changes nothing. The reader's own answer "
               "comes on .../events (callAnswer, smsAnswer).");
}

namespace {

// The broker's options from the command line; false (with *exitCode and a
// line on stderr) when they are refused or --mqtt is not given.
bool feedOptionsOf(const CliFeedArgs& a, FeedMqttOptions* options, int* exitCode) {
    *exitCode = 0;
    // --mqtt-qos is not counted, since its field has a default and does not tell whether the
    // option was given; alone it starts no feed and gives no error.
    const bool asked = !a.url.empty() || !a.cafile.empty() || !a.user.empty() ||
                       !a.passwordFile.empty() || !a.site.empty() || a.commands;
    // With no option at all this returns false and leaves the exit code 0, which means no feed and
    // not an error.
    if (a.url.empty()) {
        if (asked) *exitCode = toolUsageError(PROGRAM, "the --mqtt-* options need --mqtt URL");
        return false;
    }
    std::string error;
    if (!feedUrlParse(a.url, &options->url, &error)) {
        *exitCode = toolUsageError(PROGRAM, "--mqtt: " + error);
        return false;
    }
    if (!a.cafile.empty()) {
        if (!options->url.tls) {
            *exitCode = toolUsageError(PROGRAM, "--mqtt-cafile goes with an mqtts:// broker");
            return false;
        }
        if (!std::ifstream(a.cafile)) {
            *exitCode = toolUsageError(PROGRAM, "--mqtt-cafile: cannot read " + shown(a.cafile));
            return false;
        }
    }
    options->cafile = a.cafile;
    options->user = a.user;
    // The file goes before the environment variable. A file without a user is an error, while the
    // variable without a user is passed over silently.
    if (!a.passwordFile.empty()) {
        if (!readPasswordFile(a.passwordFile, &options->password, &error)) {
            *exitCode = toolUsageError(PROGRAM, error);
            return false;
        }
        if (options->user.empty()) {
            *exitCode = toolUsageError(PROGRAM, "--mqtt-password-file needs --mqtt-user");
            return false;
        }
    } else if (const char* env = std::getenv(CLI_FEED_PASSWORD_ENV); env && !a.user.empty()) {
        options->password = env;
    }
    return true;
}

bool siteLevelOf(const std::string& site, int* exitCode) {
    // Bytes of UTF-8, not characters: 85 Chinese characters of 3 bytes make 255 and fit, 86 make
    // 258 and do not.
    if (site.size() <= 255) return true;
    *exitCode = toolUsageError(PROGRAM, "--mqtt-site: at most 255 bytes");
    return false;
}

// A site's feed: one publisher for all its readers, the broker client beside
// it, and with --mqtt-commands one subscription for every reader's commands.
class CliSiteFeedMqtt final : public CliSiteFeed {
  public:
    // The build order matters as in CliFeedMqtt: withCommands() needs commands_ and watch_ before
    // client_ is made. reportReader is not used here; publisher() gives the caller the way to
    // report.
    CliSiteFeedMqtt(std::shared_ptr<FeedPublisher> publisher, FeedMqttOptions options,
                    const std::vector<std::string>& readers, bool commands)
        : publisher_(publisher),
          commands_(commands ? std::make_shared<FeedSiteCommands>(*publisher, readers,
                                                                  tagTimeText(tagClockNow()))
                             : nullptr),
          watch_(feedUrlText(options.url), commands),
          client_(publisher, withCommands(std::move(options))) {
        client_.start();
        watch_.start(publisher_->status());
    }
    ~CliSiteFeedMqtt() override { finish(); }
    FeedPublisher& publisher() override { return *publisher_; }
    bool tell() override {
        // One filter covers the commands of every reader. Without commands the subscription flag
        // stays -1, so the empty text given here is never printed.
        return watch_.tell(publisher_->status(), commands_ ? commands_->filter() : std::string());
    }
    std::string statusLine() override { return watch_.line(); }
    std::string told() override { return watch_.notice(); }
    void commands(std::vector<FeedSiteCommand>& out) override {
        if (commands_)
            commands_->take(out);
        else
            out.clear();
    }
    void commandDone(const std::string& reader, const nlohmann::json& id,
                     const std::string& reason) override {
        if (commands_) commands_->answer(reader, id, reason);
    }
    void finish() override {
        if (finished_) return;
        // Same order as for one reader: the tool's end is announced, the client gets its time to
        // send, and the count of lost messages comes last. No state of a single reader is sent
        // here.
        finished_ = true;
        publisher_->toolEnding();
        client_.stop(DRAIN_AT_END);
        watch_.ended(publisher_->status());
    }

  private:
    // As the listen feed's: what the client's thread holds outlives this object.
    FeedMqttOptions withCommands(FeedMqttOptions options) {
        if (!commands_) return options;
        options.commandTopic = commands_->filter();
        // The topic is passed on, since one subscription serves all readers and the topic names
        // the one that is meant.
        options.onCommand = [c = commands_](const std::string& topic, const void* payload,
                                            size_t size, bool retained) {
            c->received(topic, payload, size, retained);
        };
        options.onSubscribed = watch_.onSubscribed();
        return options;
    }

    std::shared_ptr<FeedPublisher> publisher_;
    std::shared_ptr<FeedSiteCommands> commands_;  // null without --mqtt-commands
    BrokerWatch watch_;
    FeedMqttClient client_;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<CliEventFeed> cliFeedStart(const CliFeedArgs& a, const CliFeedReader& reader,
                                           int* exitCode) {
    FeedMqttOptions options;
    // All options are checked before the publisher exists, so a refusal leaves nothing started.
    if (!feedOptionsOf(a, &options, exitCode)) return nullptr;
    // Typed texts are in the program's code page and the feed takes UTF-8, so the site and the
    // reader's name are converted; the length is then checked on the converted text.
    const std::string site = a.site.empty() ? hostName() : textToUtf8(a.site);
    if (!siteLevelOf(site, exitCode)) return nullptr;
    auto publisher = std::make_shared<FeedPublisher>(site, a.qos);
    return std::make_unique<CliFeedMqtt>(publisher, std::move(options),
                                         CliFeedReader{textToUtf8(reader.name), reader.address},
                                         a.commands);
}

std::unique_ptr<CliSiteFeed> cliSiteFeedStart(const CliFeedArgs& a, const std::string& site,
                                              const std::vector<std::string>& readers,
                                              int* exitCode) {
    FeedMqttOptions options;
    if (!feedOptionsOf(a, &options, exitCode)) return nullptr;
    // site comes from the caller and is used as it is; only the typed option is converted.
    const std::string level = a.site.empty() ? site : textToUtf8(a.site);
    if (!siteLevelOf(level, exitCode)) return nullptr;
    auto publisher = std::make_shared<FeedPublisher>(level, a.qos);
    return std::make_unique<CliSiteFeedMqtt>(publisher, std::move(options), readers, a.commands);
}
