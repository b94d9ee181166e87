// harlowen-cli dial: the dialing role on a terminal or as JSON lines.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "cliSession.h"
#include "netDial.h"
#include "secretSource.h"
#include "tagRegistry.h"

int main(int argc, char** argv) {
    CLI::App app{"harlowen-cli dial: log in to a reader at its UDP port 4099"};
    std::string reader;
    std::string user = "admin";
    std::string passwordFile;
    CliOptions o;
    app.add_option("--reader", reader, "the reader's IPv4 address")->required();
    app.add_option("--user", user, "login user name (at most 16 bytes)");
    app.add_option("--password-file", passwordFile,
                   "file whose first line is the login password (else $HARLOWEN_PASSWORD, "
                   "else the factory default)");
    app.add_flag("--json", o.json, "JSON lines on stdout, commands on stdin");
    app.add_option("--duration", o.durationS, "stop after this many seconds");
    CLI11_PARSE(app, argc, argv);

    std::string password, error;
    if (!secretRead(passwordFile, &password, &error)) {
        std::fprintf(stderr, "harlowen-cli: %s\n", error.c_str());
        return 1;
    }
    if (netAddrFromDotted(reader.c_str()) == 0xFFFFFFFF) {
        std::fprintf(stderr, "harlowen-cli: %s is not an IPv4 address\n", reader.c_str());
        return 1;
    }
    tagRegistryInit();
    netStartup();
    netLoginSettingsSet(user.c_str(), password.c_str());
    netClientOpen(reader.c_str());
    o.title = "harlowen-cli dial  reader " + reader + ":4099";
    return cliRun(o);
}
