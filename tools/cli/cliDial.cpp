// harlowen-cli dial: the dialing role on a terminal or as JSON lines.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "cliSession.h"
#include "netDial.h"
#include "tagRegistry.h"

int main(int argc, char** argv) {
    CLI::App app{"harlowen-cli dial: log in to a reader at its UDP port 4099"};
    std::string reader;
    std::string user = "admin";
    std::string passwordFile;
    CliOptions o;
    app.add_option("--reader", reader, "the reader's IPv4 address")->required();
    app.add_option("--user", user, "login user name (at most 16 bytes)");
    cliAddCommonOptions(app, o, passwordFile, "login password");
    CLI11_PARSE(app, argc, argv);

    std::string password;
    // The reason has already been printed, and nothing has been opened yet.
    if (!cliReadPassword(passwordFile, &password)) return 1;
    // The value 0xFFFFFFFF stands for text that is no dotted address, so a bad --reader ends here
    // before any socket work.
    if (netAddrFromDotted(reader.c_str()) == 0xFFFFFFFF) {
        std::fprintf(stderr, "harlowen-cli: %s is not an IPv4 address\n", reader.c_str());
        return 1;
    }
    // The registry comes first, because reports can arrive as soon as the link is open. The login
    // settings are likewise in place before netClientOpen starts the link.
    tagRegistryInit();
    netStartup();
    netLoginSettingsSet(user.c_str(), password.c_str());
    netClientOpen(reader.c_str());
    o.title = "harlowen-cli dial  reader " + reader + ":4099";
    return cliRun(o);
}
