// harlowen-cli site --mqtt: one publisher for every reader of the site (the
// site monitor hands it each reader's state, events and tags), its broker
// client beside it. Linux only, as the site is.
#pragma once

#include <memory>
#include <string>

#include "cliFeed.h"

class FeedPublisher;

class CliSiteFeed {
  public:
    virtual ~CliSiteFeed() = default;
    virtual FeedPublisher& publisher() = 0;
    // Prints what there is to tell of the broker on stderr; true when the
    // live view's line changed.
    virtual bool tell() = 0;
    virtual std::string statusLine() = 0;
    // The run ended: the tool's offline and what waits are handed on within
    // a bound, what never reached the broker is told.
    virtual void finish() = 0;
};

// nullptr without --mqtt, or when the options are refused: then *exitCode is
// set and one line says why. The topics' site level is site (the site file's
// name) unless --mqtt-site names another.
std::unique_ptr<CliSiteFeed> cliSiteFeedStart(const CliFeedArgs& a, const std::string& site,
                                              int* exitCode);
