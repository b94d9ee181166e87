// harlowen-cli listen: the listening role on a terminal or as JSON lines.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "cliSession.h"
#include "netListen.h"
#include "secretSource.h"
#include "tagRegistry.h"

int main(int argc, char** argv) {
    CLI::App app{"harlowen-cli listen: play the platform the reader logs in to"};
    int port = 8800;
    std::string name = "dev001";
    std::string passwordFile;
    CliOptions o;
    app.add_option("--port", port, "UDP port to listen on")->check(CLI::Range(0, 65535));
    app.add_option("--name", name, "device name the reader must present");
    app.add_option("--password-file", passwordFile,
                   "file whose first line is the device password (else $HARLOWEN_PASSWORD, "
                   "else the factory default)");
    app.add_flag("--json", o.json, "JSON lines on stdout, commands on stdin");
    app.add_option("--duration", o.durationS, "stop after this many seconds");
    CLI11_PARSE(app, argc, argv);

    std::string password, error;
    if (!secretRead(passwordFile, &password, &error)) {
        std::fprintf(stderr, "harlowen-cli: %s\n", error.c_str());
        return 1;
    }
    tagRegistryInit();
    netStartup();
    switch (netServerOpen(uint16_t(port), name.c_str(), password.c_str())) {
        case NET_OPEN_OK:
            break;
        case NET_OPEN_PORT_IN_USE:
            std::fprintf(stderr, "harlowen-cli: UDP port %d is in use\n", port);
            return 2;
        default:
            std::fprintf(stderr, "harlowen-cli: cannot open UDP port %d\n", port);
            return 1;
    }
    o.title = "harlowen-cli listen  port " + std::to_string(port) + "  device " + name;
    return cliRun(o);
}
