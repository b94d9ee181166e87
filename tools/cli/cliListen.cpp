// harlowen-cli listen: the listening role on a terminal or as JSON lines.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "cliSession.h"
#include "netListen.h"
#include "tagRegistry.h"

int main(int argc, char** argv) {
    CLI::App app{"harlowen-cli listen: play the platform the reader logs in to"};
    int port = 8800;
    std::string name = "dev001";
    std::string passwordFile;
    CliOptions o;
    // The range check is what lets the port be cast to uint16_t below without losing bits; 65536
    // would otherwise turn into 0.
    app.add_option("--port", port, "UDP port to listen on")->check(CLI::Range(0, 65535));
    app.add_option("--name", name, "device name the reader must present");
    cliAddCommonOptions(app, o, passwordFile, "device password");
    CLI11_PARSE(app, argc, argv);

    std::string password;
    if (!cliReadPassword(passwordFile, &password)) return 1;
    // The registry must be ready before the port opens, because a reader may log in and report at
    // once.
    tagRegistryInit();
    netStartup();
    switch (netServerOpen(uint16_t(port), name.c_str(), password.c_str())) {
        case NET_OPEN_OK:
            break;
        // A port in use has its own exit code, 2, so a script can tell it from other failures to
        // open, which give 1.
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
