// Where harlowen-cli's events go besides standard output and the log: a feed
// to a broker (--mqtt), installed by the program for its one reader.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "feedCommand.h"

struct NetReportSink;

class CliEventFeed {
  public:
    virtual ~CliEventFeed() = default;
    // Where the link's reports go: the registry, and the feed's second.
    virtual const NetReportSink* reports() = 0;
    // One event line (login, logout, substations, the tag events, answers).
    virtual void event(const nlohmann::json& e) = 0;
    // The one-second tick: the second's reports as one message.
    virtual void second() = 0;
    // Prints what there is to tell of the broker on stderr; true when the
    // live view's line changed.
    virtual bool tell() = 0;
    // The live view's line on the broker.
    virtual std::string statusLine() = 0;
    // --mqtt-commands: the commands from the broker that wait for the loop,
    // oldest first (out is replaced; none without the option).
    virtual void commands(std::vector<FeedCommandDecision>& out) { out.clear(); }
    // The result of one of them: reason empty when it was carried out.
    virtual void commandDone(const nlohmann::json& id, const std::string& reason) {
        (void)id;
        (void)reason;
    }
    // The link is closed: the reader's last state and the tool's offline are
    // handed on within a bound, and what never reached the broker is told.
    virtual void finish() = 0;
};
