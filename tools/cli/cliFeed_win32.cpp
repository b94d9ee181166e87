// The Windows build carries no broker client: --help says so.
#include <CLI/CLI.hpp>

#include "cliFeed.h"

void cliAddFeedOptions(CLI::App& app, CliFeedArgs&, const char*) {
    // After the commands' own help, which the caller set first.
    app.footer(app.get_footer() + "\n\n" +
               "The feed to an MQTT broker and its commands (--mqtt, --mqtt-commands) are in the "
               "Linux build only; this Windows build leaves them out.");
}

std::unique_ptr<CliEventFeed> cliFeedStart(const CliFeedArgs&, const CliFeedReader&, int*) {
    return nullptr;
}
