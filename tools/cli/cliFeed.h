// harlowen-cli --mqtt: the options of the broker feed and the feed for the
// program's one reader. Built with libmosquitto natively (cliFeed_posix.cpp);
// the Windows build has no feed and says so in --help (cliFeed_win32.cpp).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cliEventFeed.h"

namespace CLI {
class App;
}

struct CliFeedArgs {
    std::string url;
    std::string cafile;
    std::string user;
    std::string passwordFile;
    std::string site;
    int qos = 0;
    bool commands = false;  // --mqtt-commands: take call, stop and sms from the broker
};

// The password's other source than --mqtt-password-file.
constexpr const char* CLI_FEED_PASSWORD_ENV = "HARLOWEN_MQTT_PASSWORD";

// siteDefault: what the topics' site level is without --mqtt-site.
void cliAddFeedOptions(CLI::App& app, CliFeedArgs& a,
                       const char* siteDefault = "this computer's host name");

struct CliFeedReader {
    std::string name;                      // its topic level: device name or address
    std::function<std::string()> address;  // "ip:port" of the reader once logged in
};

// nullptr without --mqtt, or when the options are refused: then *exitCode is
// set and one line says why.
std::unique_ptr<CliEventFeed> cliFeedStart(const CliFeedArgs& a, const CliFeedReader& reader,
                                           int* exitCode);
