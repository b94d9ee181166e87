// harlowen-cli listen|dial: either link role on a terminal or as JSON lines;
// the subcommand picks the role.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "cliCapture.h"
#include "cliPage.h"
#include "cliSession.h"
#include "cliTrace.h"
#include "netDial.h"
#include "netListen.h"
#include "netReports.h"
#include "tagRegistry.h"
#include "textCode.h"
#include "toolArgs.h"

#ifdef HARLOWEN_SITE
#include "cliSite.h"
#endif

namespace {

const char* const PROGRAM = "harlowen-cli";

struct ListenArgs {
    int port = 8800;
    std::string name = "dev001";
    std::string passwordFile;
    std::string captureFile;
};

struct DialArgs {
    std::string reader;
    std::string user = "admin";
    std::string passwordFile;
    std::string captureFile;
};

// The link's reports go to the registry this program owns.
const NetReportSink kToRegistry = {tagRegistryUpdate, tagRegistryReset};

// Registry, report sink, view, trace, sockets and the capture, before
// either role opens its link.
bool startUp(const CliOptions& o, const std::string& captureFile) {
    tagRegistryInit();
    netReportSinkInstall(&kToRegistry);
    cliPageInstall();
    if (o.trace) cliTraceInstall(o.json);
    netStartup();
    return captureFile.empty() || cliCaptureStart(captureFile);
}

// The link is closed: nothing tells the capture any more.
int finish(int exitCode) {
    cliCaptureStop();
    return exitCode;
}

int runListen(const ListenArgs& a, CliOptions& o) {
    std::string password;
    if (!cliReadPassword(a.passwordFile, &password)) return TOOL_EXIT_USAGE;
    if (!startUp(o, a.captureFile)) return 1;
    switch (
        netServerOpen(uint16_t(a.port), textToWire(a.name).c_str(), textToWire(password).c_str())) {
        case NET_OPEN_OK:
            break;
        case NET_OPEN_PORT_IN_USE:
            std::fprintf(stderr, "harlowen-cli: UDP port %d is in use\n", a.port);
            return 2;
        default:
            std::fprintf(stderr, "harlowen-cli: cannot open UDP port %d\n", a.port);
            return 1;
    }
    o.title = "harlowen-cli listen  port " + std::to_string(a.port) + "  device " + a.name;
    return finish(cliRun(o));
}

int runDial(const DialArgs& a, CliOptions& o) {
    std::string password;
    if (!cliReadPassword(a.passwordFile, &password)) return TOOL_EXIT_USAGE;
    if (netAddrFromDotted(a.reader.c_str()) == 0xFFFFFFFF)
        return toolUsageError(PROGRAM, "--reader: " + a.reader + " is not an IPv4 address");
    if (!startUp(o, a.captureFile)) return 1;
    // Typed in the terminal's code page; the reader holds its own.
    netLoginSettingsSet(textToWire(a.user).c_str(), textToWire(password).c_str());
    if (netClientOpen(a.reader.c_str()) != NET_OPEN_OK) {
        std::fprintf(stderr, "harlowen-cli: cannot open a UDP socket\n");
        return 1;
    }
    o.title = "harlowen-cli dial  reader " + a.reader + ":4099";
    return finish(cliRun(o));
}

void cliAddCaptureOption(CLI::App& app, std::string& file) {
    app.add_option("--capture", file,
                   "write every frame to this pcap file as it passes (IPv4/UDP, for Wireshark)");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"harlowen-cli: the reader link headless, listening or dialing"};
    app.require_subcommand(1);
    toolAddVersion(app, PROGRAM);

    ListenArgs listen;
    CliOptions listenOptions;
    CLI::App* l = app.add_subcommand("listen", "play the platform the reader logs in to");
    l->add_option("--port", listen.port, "UDP port to listen on")->check(CLI::Range(0, 65535));
    l->add_option("--name", listen.name, "device name the reader must present");
    cliAddCommonOptions(*l, listenOptions, listen.passwordFile, "device password");
    cliAddCaptureOption(*l, listen.captureFile);

    DialArgs dial;
    CliOptions dialOptions;
    CLI::App* d = app.add_subcommand("dial", "log in to a reader at its UDP port 4099");
    d->add_option("--reader", dial.reader, "the reader's IPv4 address")->required();
    d->add_option("--user", dial.user, "login user name (at most 16 bytes)");
    cliAddCommonOptions(*d, dialOptions, dial.passwordFile, "login password");
    cliAddCaptureOption(*d, dial.captureFile);

#ifdef HARLOWEN_SITE
    CLI::App* site = app.add_subcommand("site", "every reader of a site on one port");
    site->require_subcommand(1);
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
#endif
    return l->parsed() ? runListen(listen, listenOptions) : runDial(dial, dialOptions);
}
