// readersim: a simulated reader on UDP (logs in to a listening platform, or
// waits to be dialled) for demos, tests and desks without hardware.
#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "netSocket.h"
#include "secretSource.h"
#include "simReader.h"
#include "simReplayLink.h"
#include "simSerial.h"
#include "simSiteRun.h"
#include "textCode.h"
#include "toolArgs.h"
#include "toolRange.h"

#ifdef HARLOWEN_SITE
#include <sstream>

#include "siteCsv.h"
#endif

namespace {

// The signal handler only sets this flag. The loop in run sees it at its next round, so the
// closing line with the report count is still printed and the socket is closed.
std::atomic<bool> stopRequested{false};
void onSignal(int) { stopRequested = true; }

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // stdout is buffered in blocks when it goes to a pipe; without the flush a script waiting for
    // "ready" would not see it in time.
    std::fflush(stdout);
}

// The steady clock does not jump when the system time is changed. Its zero point is arbitrary, so
// only differences between two values mean anything.
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool parseHostPort(const std::string& text, NetAddr* out) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    uint32_t ip = netAddrFromDotted(text.substr(0, colon).c_str());
    long port = std::strtol(text.c_str() + colon + 1, nullptr, 10);
    // strtol returns 0 when no digits follow the colon, so the range test catches a missing port
    // too.
    if (ip == 0xFFFFFFFF || port <= 0 || port > 65535) return false;
    *out = NetAddr{ip, uint16_t(port)};
    return true;
}

// Only a replay can end by itself. For a SimReplayLink the plain overload below wins over this
// template, which answers for the other personalities.
template <class Sim>
bool finishedOf(const Sim&) {
    return false;
}
bool finishedOf(const SimReplayLink& sim) { return sim.finished(); }

// Moves bytes between the socket and a personality until the duration ends,
// a signal arrives or a replay has sent everything.
template <class Sim>
int run(NetSocket s, Sim& sim, double durationS, bool readyAfterFirstSend) {
    const int64_t start = nowMs();
    // A duration of 0 or less sets no limit; 1.5 ends the loop 1500 ms after the start.
    const int64_t end = durationS > 0 ? start + int64_t(durationS * 1000) : INT64_MAX;
    // A personality that speaks first is ready once it has produced its first frame; one that
    // waits to be dialled is ready at once, as its socket is already bound.
    bool ready = !readyAfterFirstSend;
    if (ready) say("ready");
    std::vector<SimOut> out;
    uint8_t buf[2048];
    while (!stopRequested && nowMs() < end && !finishedOf(sim)) {
        NetAddr from{};
        int n = netSocketRecvFrom(s, buf, sizeof buf, &from, 2);
        // Read after the receive, so the time spent waiting there counts for the timers and the
        // report pacing.
        int64_t t = nowMs();
        if (n > 0) sim.onDatagram(buf, size_t(n), from, t, out);
        // Runs in each round whether or not a datagram came, because logins, heartbeats and
        // reports depend on it. Its frames follow the answers onDatagram has put in the same list.
        sim.onTick(t, out);
        for (const SimOut& o : out) netSocketSendTo(s, o.frame.data(), o.frame.size(), o.to);
        if (!ready && !out.empty()) {
            ready = true;
            say("ready");
        }
        // The list is reused; left filled, it would send the same frames again in the next round.
        out.clear();
    }
    say("reports sent " + std::to_string(sim.reportsSent()));
    return 0;
}

// A capture file whole; false with a reason.
bool readCapture(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    // 1 shifted left by 30 is 1073741824 bytes. The limit is checked before the buffer is sized to
    // the file.
    constexpr std::streamoff kMost = std::streamoff(1) << 30;
    // Opened at its end so that tellg gives the size; seekg goes back to the start before the
    // read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMost) {
        *error = path + ": larger than 1 GiB";
        return false;
    }
    bytes->resize(size_t(size));
    in.seekg(0);
    // An empty file skips the read and succeeds with an empty vector, leaving it to simReplayPlan
    // to judge.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes->data()), size)) {
        *error = "cannot read " + path;
        return false;
    }
    return true;
}

std::string planText(const SimReplayPlan& plan) {
    char span[32];
    std::snprintf(span, sizeof span, "%.1f s",
                  plan.frames.empty() ? 0.0 : double(plan.frames.back().atUs) / 1e6);
    return std::string("capture: ") +
           (plan.role == SimReplayRole::Listening ? "listening" : "dialing") + " role, version " +
           std::to_string(plan.version) + ", " + std::to_string(plan.frames.size()) + " frames, " +
           std::to_string(plan.tagReports) + " tag reports, " + span;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Simulated reader"};
    app.require_subcommand(1);
    toolAddVersion(app, "readersim");
    SimConfig cfg;
    std::string passwordFile;
    double duration = 0;
    unsigned long randomStart = 1;

    auto common = [&](CLI::App* sub) {
        sub->add_option("--tags", cfg.tags, "tags reported")->check(CLI::Range(0, 1000));
        sub->add_option("--substations", cfg.substations, "substations in use")
            ->check(CLI::Range(1, 34));
        sub->add_option("--rate", cfg.rate, "tag reports per second")->check(CLI::Range(0, 100000));
        sub->add_option("--catch-up-ms", cfg.catchUpMs,
                        "after a stall, send at most this many milliseconds of reports at once")
            ->check(CLI::Range(1, 1000));
        sub->add_option("--password-file", passwordFile,
                        "file whose first line is the password (else $HARLOWEN_PASSWORD, "
                        "else the factory default)");
        sub->add_option("--duration", duration, "stop after this many seconds")
            ->check(toolFiniteRange(0, TOOL_DURATION_MAX_S));
        sub->add_option("--random-start", randomStart, "start value of the RSSI wander");
        sub->add_flag("--refuse", cfg.refuseCommands,
                      "answer calls and short messages with a refusal");
    };

    std::string platform;
    CLI::App* connect = app.add_subcommand("connect", "log in to a listening platform");
    connect->add_option("--platform", platform, "HOST:PORT of the platform")->required();
    connect->add_option("--name", cfg.name, "device name");
    connect->add_option("--version", cfg.version, "protocol version")->check(CLI::Range(4, 255));
    connect->add_flag("--unasked", cfg.unasked,
                      "send only tag reports, from the start, without logging in (the load for "
                      "a receiver that does not answer)");
    common(connect);

    std::string bind = "127.0.0.1";
    int port = 4099;
    CLI::App* wait = app.add_subcommand("wait", "wait to be dialled");
    wait->add_option("--bind", bind, "local IPv4 address");
    wait->add_option("--port", port, "local UDP port")->check(CLI::Range(1, 65535));
    wait->add_option("--version", cfg.version, "protocol version (2 or 4)")
        ->check(CLI::IsMember({2, 4}));
    wait->add_option("--user", cfg.loginName, "user name the platform must log in with");
    common(wait);

    std::string captureFile, to;
    SimReplayOptions replayOptions;
    CLI::App* replay = app.add_subcommand(
        "replay",
        "play the reader's side of a captured link: log in, then send the captured tag reports "
        "and heartbeats (link requests) at their pace");
    replay->add_option("FILE", captureFile, "capture file (pcap)")->required();
    CLI::Option* toOpt = replay->add_option(
        "--to", to, "HOST:PORT of the platform (a capture of the listening role)");
    CLI::Option* bindOpt = replay->add_option(
        "--bind", bind, "local IPv4 address to wait at (a capture of the dialing role)");
    CLI::Option* portOpt =
        replay
            ->add_option("--port", port,
                         "local UDP port to wait at (a capture of the dialing role)")
            ->check(CLI::Range(1, 65535));
    replay->add_option("--name", cfg.name, "device name the reader logs in with (listening role)");
    replay->add_option("--user", cfg.loginName,
                       "user name the platform must log in with (dialing role)");
    replay->add_option("--password-file", passwordFile,
                       "file whose first line is the password (else $HARLOWEN_PASSWORD, else "
                       "the factory default)");
    replay->add_option("--speed", replayOptions.speed, "N times faster than captured")
        ->check(toolFiniteRange(0.01, 1000.0));
    replay->add_flag("--loop", replayOptions.loop, "from the start again after the last frame");
    replay->add_option("--duration", duration, "stop after this many seconds")
        ->check(toolFiniteRange(0, TOOL_DURATION_MAX_S));
    replay->add_flag("--refuse", cfg.refuseCommands,
                     "answer calls and short messages with a refusal");

    int siteReaders = 20;
    std::string namesFrom;
    std::vector<std::string> wrongPassword, silentReaders, newPort;
    CLI::App* site = app.add_subcommand(
        "site", "many readers of one site logging in to one platform, each from its own port");
    site->add_option("--platform", platform, "HOST:PORT of the platform")->required();
    site->add_option("--readers", siteReaders, "readers (dev001, dev002, ...)")
        ->check(CLI::Range(1, 1000));
#ifdef HARLOWEN_SITE
    site->add_option("--names-from", namesFrom,
                     "the site's spreadsheet as CSV (name, label, password columns): the readers' "
                     "names and passwords, in its order");
#endif
    site->add_option("--wrong-password", wrongPassword, "READER logs in with a wrong password");
    site->add_option("--silent", silentReaders,
                     "READER:AT:FOR falls silent AT seconds into the run for FOR seconds");
    site->add_option("--new-port", newPort,
                     "READER:AT logs in again from a new port at AT seconds");
    common(site);

    SimSerialOptions serialOptions;
    CLI::App* serial =
        app.add_subcommand("serial", "answer the configuration link on a serial device");
    serial->add_option("--device", serialOptions.device, "serial device (a pty end in tests)")
        ->required();
    serial
        ->add_option("--kind", serialOptions.kind, "reader kind: 1 RS485, 2 single antenna, 3 WIFI")
        ->check(CLI::Range(1, 3));
    serial->add_option("--version", serialOptions.version, "frame version the reader answers with");
    serial->add_flag("--silent", serialOptions.silent, "never answer");
    serial->add_flag("--keep-settings", serialOptions.keepSettings,
                     "acknowledge every write but keep the settings (a reader whose write failed)");
    serial->add_option("--duration", duration, "stop after this many seconds")
        ->check(toolFiniteRange(0, TOOL_DURATION_MAX_S));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return toolParseExit(app, e, "readersim");
    }
    cfg.randomStart = unsigned(randomStart);

    std::string secretError;
    if (!secretRead(passwordFile, &cfg.password, &secretError)) {
        std::fprintf(stderr, "readersim: %s\n", secretError.c_str());
        return 2;
    }
    // Typed in the terminal's code page; a reader holds its own.
    cfg.name = textToWire(cfg.name);
    cfg.loginName = textToWire(cfg.loginName);
    cfg.password = textToWire(cfg.password);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    if (*site) {
        NetAddr to{};
        if (!parseHostPort(platform, &to))
            return toolUsageError("readersim", "--platform: " + platform + " is not IPV4:PORT");
        std::vector<std::string> names, passwords;
#ifdef HARLOWEN_SITE
        if (!namesFrom.empty()) {
            std::ifstream in(namesFrom, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            std::vector<SiteCsvRow> rows;
            std::string error;
            if (!in || !siteCsvParse(bytes.str(), namesFrom, &rows, &error))
                return toolUsageError("readersim", in ? error : "cannot read " + namesFrom);
            for (const SiteCsvRow& r : rows) {
                names.push_back(textToWire(textFromUtf8(r.name)));
                passwords.push_back(textToWire(textFromUtf8(r.password)));
            }
        }
#endif
        std::vector<SimSiteReader> readers =
            simSiteReaders(siteReaders, names, passwords, cfg.password);
        std::string error;
        for (auto* list : {&wrongPassword, &silentReaders, &newPort})
            for (std::string& n : *list) n = textToWire(n);
        if (!simSiteApply(readers, wrongPassword, silentReaders, newPort, &error))
            return toolUsageError("readersim", textFromWire(error));
        netStartup();
        SimSite sim(readers, cfg, to, [](const std::string& line) { say(textFromWire(line)); });
        const int rc = simSiteRun(sim, duration, stopRequested,
                                  [](const std::string& line) { say(textFromWire(line)); });
        if (rc != 0) std::fprintf(stderr, "readersim: cannot open a UDP socket for every reader\n");
        return rc;
    }
    if (*serial) {
        serialOptions.durationS = duration;
        return simSerialRun(serialOptions, stopRequested, say);
    }
    SimReplayPlan plan;
    NetAddr replayTo{};
    if (*replay) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!readCapture(captureFile, &bytes, &error) ||
            !simReplayPlan(bytes.data(), bytes.size(), &plan, &error)) {
            std::fprintf(stderr, "readersim: %s: %s\n", captureFile.c_str(), error.c_str());
            return 1;
        }
        if (plan.role == SimReplayRole::Listening) {
            if (*bindOpt || *portOpt)
                return toolUsageError("readersim",
                                      "--bind/--port: a capture of the listening role is sent "
                                      "--to a platform");
            if (!*toOpt)
                return toolUsageError("readersim",
                                      "--to: a capture of the listening role needs HOST:PORT");
            if (!parseHostPort(to, &replayTo))
                return toolUsageError("readersim", "--to: " + to + " is not IPV4:PORT");
        } else if (*toOpt) {
            return toolUsageError("readersim",
                                  "--to: a capture of the dialing role waits at --bind/--port");
        }
        say(planText(plan));
    }

    netStartup();
    NetSocket s = netSocketOpen();
    if (s == NET_NO_SOCKET) {
        std::fprintf(stderr, "readersim: cannot create a UDP socket\n");
        return 1;
    }
    auto log = [](const std::string& line) { say(line); };

    if (*replay && plan.role == SimReplayRole::Listening) {
        if (netSocketBind(s, NetAddr{0, 0}) != 0) {
            std::fprintf(stderr, "readersim: cannot bind a local port\n");
            return 1;
        }
        SimReplayLink sim(plan, cfg, replayTo, replayOptions, log);
        int rc = run(s, sim, duration, true);
        netSocketClose(s);
        return rc;
    }

    if (*connect) {
        NetAddr to{};
        if (!parseHostPort(platform, &to)) {
            return toolUsageError("readersim", "--platform: " + platform + " is not IPV4:PORT");
        }
        if (netSocketBind(s, NetAddr{0, 0}) != 0) {
            std::fprintf(stderr, "readersim: cannot bind a local port\n");
            return 1;
        }
        SimConnect sim(cfg, to, log);
        int rc = run(s, sim, duration, true);
        netSocketClose(s);
        return rc;
    }

    uint32_t ip = netAddrFromDotted(bind.c_str());
    if (ip == 0xFFFFFFFF)
        return toolUsageError("readersim", "--bind: " + bind + " is not an IPv4 address");
    int err = netSocketBind(s, NetAddr{ip, uint16_t(port)});
    if (err != 0) {
        std::fprintf(stderr, "readersim: cannot bind %s:%d%s\n", bind.c_str(), port,
                     err == NET_ERR_ADDR_IN_USE ? " (in use)" : "");
        return err == NET_ERR_ADDR_IN_USE ? 2 : 1;
    }
    if (*replay) {
        SimReplayLink sim(plan, cfg, NetAddr{}, replayOptions, log);
        int rc = run(s, sim, duration, false);
        netSocketClose(s);
        return rc;
    }
    SimWait sim(cfg, log);
    int rc = run(s, sim, duration, false);
    netSocketClose(s);
    return rc;
}
