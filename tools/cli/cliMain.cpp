// harlowen-cli listen|dial: either link role on a terminal or as JSON lines;
// the subcommand picks the role.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "cliCapture.h"
#include "cliFeed.h"
#include "cliPage.h"
#include "cliSession.h"
#include "cliTexts.h"
#include "cliTrace.h"
#include "diagLog.h"
#include "netDial.h"
#include "netKernelDrops.h"
#include "netLink.h"
#include "netListen.h"
#include "netReports.h"
#include "pageLink.h"
#include "tagRegistry.h"
#include "textCode.h"
#include "toolArgs.h"
#include "toolExits.h"

#ifdef HARLOWEN_SITE
#include "cliSite.h"
#include "cliSiteCommands.h"
#include "cliSiteReport.h"
#include "cliSiteRun.h"
#endif

namespace {

const char* const PROGRAM = "harlowen-cli";
// Its rows of the console tools' exit code table (toolExits.h).
constexpr int EXIT_OPEN_FAILED = 3;
constexpr int EXIT_FILE = 9;

struct ListenArgs {
    int port = 8800;
    std::string name = "dev001";
    std::string passwordFile;
    std::string captureFile;
    CliFeedArgs feed;
};

struct DialArgs {
    std::string reader;
    std::string user = "admin";
    std::string passwordFile;
    std::string captureFile;
    CliFeedArgs feed;
};

// The link's reports go to the registry this program owns.
const NetReportSink kToRegistry = {tagRegistryUpdate, tagRegistryReset};

// Registry, report sink, view, trace, sockets and the capture's sink, before
// either role opens its link.
void startUp(const CliOptions& o, const std::string& captureFile) {
    tagRegistryInit();
    pageLink().reportTo(o.feed ? o.feed->reports() : &kToRegistry);
    cliPageInstall();
    if (o.trace) cliTraceInstall(o.json);
    netStartup();
    if (!captureFile.empty()) cliCaptureHold();
}

// The link is closed: nothing tells the capture or the feed any more.
int finish(int exitCode, const CliOptions& o) {
    cliCaptureStop();
    if (o.feed) o.feed->finish();
    return exitCode;
}

// The reader the listening link accepted, as it logged in.
std::string listenPeer() {
    const NetAddr a = pageLink().peer();
    return diagAddressText(a.ip, a.port);
}

// Runs the open link, its capture created first; a receive buffer smaller
// than the link asked for is said once.
int runOpen(const CliOptions& o, const std::string& captureFile) {
    int asked = 0, granted = 0;
    if (netLinkRecvBuffer(&asked, &granted)) {
        const std::string notice = cliRecvBufferNotice(asked, granted);
        if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
    }
    if (!captureFile.empty() && !cliCaptureCreate(captureFile)) {
        pageLink().close();
        return finish(EXIT_FILE, o);
    }
    return finish(cliRun(o), o);
}

int runListen(const ListenArgs& a, CliOptions& o) {
    std::string password;
    if (!cliReadPassword(a.passwordFile, &password)) return TOOL_EXIT_USAGE;
    int refused = 0;
    std::unique_ptr<CliEventFeed> feed = cliFeedStart(a.feed, {a.name, listenPeer}, &refused);
    if (refused) return refused;
    o.feed = feed.get();
    startUp(o, a.captureFile);
    switch (pageLink().serverOpen(uint16_t(a.port), textToWire(a.name).c_str(),
                                  textToWire(password).c_str())) {
        case NET_OPEN_OK:
            break;
        case NET_OPEN_PORT_IN_USE:
            std::fprintf(stderr, "harlowen-cli: UDP port %d is in use\n", a.port);
            return finish(EXIT_OPEN_FAILED, o);
        default:
            std::fprintf(stderr, "harlowen-cli: cannot open UDP port %d\n", a.port);
            return finish(EXIT_OPEN_FAILED, o);
    }
    o.title = "harlowen-cli listen  port " + std::to_string(a.port) + "  device " + a.name;
    return runOpen(o, a.captureFile);
}

int runDial(const DialArgs& a, CliOptions& o) {
    std::string password;
    if (!cliReadPassword(a.passwordFile, &password)) return TOOL_EXIT_USAGE;
    if (netAddrFromDotted(a.reader.c_str()) == 0xFFFFFFFF)
        return toolUsageError(PROGRAM, "--reader: " + a.reader + " is not an IPv4 address");
    int refused = 0;
    const std::string address = a.reader + ":4099";
    std::unique_ptr<CliEventFeed> feed =
        cliFeedStart(a.feed, {a.reader, [address] { return address; }}, &refused);
    if (refused) return refused;
    o.feed = feed.get();
    startUp(o, a.captureFile);
    // Typed in the terminal's code page; the reader holds its own.
    pageLink().loginSettingsSet(textToWire(a.user).c_str(), textToWire(password).c_str());
    if (pageLink().clientOpen(a.reader.c_str()) != NET_OPEN_OK) {
        std::fprintf(stderr, "harlowen-cli: cannot open a UDP socket\n");
        return finish(EXIT_OPEN_FAILED, o);
    }
    o.title = "harlowen-cli dial  reader " + a.reader + ":4099";
    return runOpen(o, a.captureFile);
}

void cliAddCaptureOption(CLI::App& app, std::string& file) {
    app.add_option("--capture", file,
                   "write every frame to this pcap file as it passes (IPv4/UDP, for Wireshark)");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"harlowen-cli: the reader link headless, listening or dialing"};
    app.require_subcommand(1);
    app.footer(TOOL_EXIT_TABLE);
    toolAddVersion(app, PROGRAM);

    ListenArgs listen;
    CliOptions listenOptions;
    CLI::App* l = app.add_subcommand("listen", "play the platform the reader logs in to");
    l->add_option("--port", listen.port, "UDP port to listen on")->check(CLI::Range(1, 65535));
    l->add_option("--name", listen.name, "device name the reader must present");
    cliAddCommonOptions(*l, listenOptions, listen.passwordFile, "device password");
    cliAddCaptureOption(*l, listen.captureFile);
    l->footer(cliCommandHelpEnglish());
    cliAddFeedOptions(*l, listen.feed);

    DialArgs dial;
    CliOptions dialOptions;
    CLI::App* d = app.add_subcommand("dial", "log in to a reader at its UDP port 4099");
    d->add_option("--reader", dial.reader, "the reader's IPv4 address")->required();
    d->add_option("--user", dial.user, "login user name (at most 16 bytes)");
    cliAddCommonOptions(*d, dialOptions, dial.passwordFile, "login password");
    cliAddCaptureOption(*d, dial.captureFile);
    d->footer(cliCommandHelpEnglish());
    cliAddFeedOptions(*d, dial.feed);

#ifdef HARLOWEN_SITE
    CLI::App* site = app.add_subcommand(
        "site",
        "every reader of a site on one port: site --site FILE runs it; init and check make and "
        "check a site file");
    site->require_subcommand(0, 1);
    CliSiteRunArgs siteRun;
    cliAddSiteRunOptions(*site, siteRun);
    site->footer(cliSiteCommandHelpEnglish());
    cliAddFeedOptions(*site, siteRun.feed, "the site's name in the site file");
    CliSiteInitArgs init;
    CLI::App* si = site->add_subcommand(
        "init", "make a site file from a spreadsheet (CSV: name, label, password columns)");
    si->add_option("--from", init.csvFile, "the spreadsheet saved as CSV")->required();
    si->add_option("--site", init.siteFile,
                   "the site file to make; the passwords go beside it, readable by you alone");
    si->add_option("--name", init.siteName, "the site's name (default: the spreadsheet's name)");
    std::string checkFile;
    CLI::App* sc =
        site->add_subcommand("check", "check a site file and that every password can be read");
    sc->add_option("--site", checkFile, "the site file")->required();
    CliSiteReportArgs report;
    CLI::App* sr = site->add_subcommand(
        "report", "a record's run as its acceptance report: an HTML page and a JSON verdict");
    sr->add_option("RECORD", report.record, "the site record (SQLite)")->required();
    sr->add_option("--html", report.htmlFile,
                   "the report page to write (default: the record's name with .html, unless "
                   "only --json is given)");
    sr->add_option("--json", report.jsonFile, "the verdicts as JSON, for scripts");
    sr->add_option("--run", report.run, "the run of the record to report (default: the last)")
        ->check(CLI::PositiveNumber);
    sr->add_option("--plot-library", report.plotLibrary,
                   std::string("the plot library (d3 version 3) the page inlines (default: ") +
                       cliSitePlotLibraryDefault() + ")");
#else
    app.footer("site: not in this build (Linux only)");
#endif

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return toolParseExit(app, e, PROGRAM);
    }
#ifdef HARLOWEN_SITE
    if (si->parsed()) return cliSiteInit(init, stdout, stderr);
    if (sc->parsed()) return cliSiteCheck(checkFile, stdout, stderr);
    if (sr->parsed()) return cliSiteReport(report, stdout, stderr);
    if (site->parsed()) {
        if (siteRun.siteFile.empty())
            return toolUsageError(PROGRAM, "site: --site FILE names the site to run");
        siteRun.record = site->count("--record") != 0;
        return cliSiteRun(siteRun);
    }
#endif
    return l->parsed() ? runListen(listen, listenOptions) : runDial(dial, dialOptions);
}
