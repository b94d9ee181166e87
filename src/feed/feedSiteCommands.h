// The broker's commands for the readers of a site: one subscription to
// harlowen/<site>/+/cmd, each message taken to the reader its topic names,
// between the broker client's thread (which never waits) and the site's loop.
// A topic that names no reader of the site is answered on its own
// .../cmd/result and goes no further.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "feedCommand.h"
#include "feedPublisher.h"

// Accepted commands of the whole site waiting for the loop; more are refused as busy.
constexpr size_t FEED_SITE_COMMANDS_WAITING_MAX = 256;

struct FeedSiteCommand {
    std::string reader;  // its name as the site names it
    FeedCommandDecision decision;
};

class FeedSiteCommands {
  public:
    // readers: the site's reader names; their topics are made now (state never, since now).
    FeedSiteCommands(FeedPublisher& publisher, const std::vector<std::string>& readers,
                     const std::string& now, size_t waitingMax = FEED_SITE_COMMANDS_WAITING_MAX);

    // What the client subscribes to.
    const std::string& filter() const { return filter_; }
    // The client's thread: one message on a topic that matched the filter.
    // A retained one is refused, or every start would carry out a stale
    // command again.
    void received(const std::string& topic, const void* payload, size_t size, bool retained);
    // The loop: what waits, oldest first (out is replaced).
    void take(std::vector<FeedSiteCommand>& out);
    // The loop: the result of one it took; reason empty when carried out.
    void answer(const std::string& reader, const nlohmann::json& id, const std::string& reason);

  private:
    FeedPublisher& publisher_;
    const std::string filter_;
    const size_t waitingMax_;
    struct Target {
        std::string name;
        FeedReader* reader;
    };
    // Fixed at construction, so the two threads read them unlocked.
    std::map<std::string, Target> byTopic_;  // by cmd topic
    std::map<std::string, FeedReader*> byName_;
    std::mutex lock_;  // waiting_
    std::deque<FeedSiteCommand> waiting_;
};
