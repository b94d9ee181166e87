// harlowen-cli site --mqtt: one publisher for every reader of the site (the
// site monitor hands it each reader's state, events and tags), its broker
// client beside it. Linux only, as the site is.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cliFeed.h"
#include "feedSiteCommands.h"

class FeedPublisher;

class CliSiteFeed {
  public:
    virtual ~CliSiteFeed() = default;
    virtual FeedPublisher& publisher() = 0;
    // Prints what there is to tell of the broker on stderr; true when the
    // live view's line changed.
    virtual bool tell() = 0;
    // What the last tell() printed of the link (lost, dropping, back), for
    // the record; empty when it printed nothing.
    virtual std::string told() = 0;
    virtual std::string statusLine() = 0;
    // --mqtt-commands: the broker's commands that wait for the loop, each
    // naming its reader, oldest first (out is replaced; none without it).
    virtual void commands(std::vector<FeedSiteCommand>& out) = 0;
    // The result of one of them: reason empty when it was carried out.
    virtual void commandDone(const std::string& reader, const nlohmann::json& id,
                             const std::string& reason) = 0;
    // The run ended: the tool's offline and what waits are handed on within
    // a bound, what never reached the broker is told.
    virtual void finish() = 0;
};

// nullptr without --mqtt, or when the options are refused: then *exitCode is
// set and one line says why. The topics' site level is site (the site file's
// name) unless --mqtt-site names another; readers are the site's device names.
std::unique_ptr<CliSiteFeed> cliSiteFeedStart(const CliFeedArgs& a, const std::string& site,
                                              const std::vector<std::string>& readers,
                                              int* exitCode);
