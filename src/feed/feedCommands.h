// The broker's commands for one reader between two threads: the broker
// client's, which hands in each message and never waits, and the tool's loop,
// which takes the accepted ones, carries them out and answers. Refusals are
// answered at once on .../cmd/result.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "feedCommand.h"
#include "feedPublisher.h"

// Accepted commands waiting for the loop; more are refused as busy.
constexpr size_t FEED_COMMANDS_WAITING_MAX = 16;

class FeedCommands {
  public:
    explicit FeedCommands(FeedReader& reader, size_t waitingMax = FEED_COMMANDS_WAITING_MAX)
        : reader_(reader), waitingMax_(waitingMax) {}

    // The client's thread: one message on the reader's cmd topic. A retained
    // one is refused, or every start would carry out a stale command again.
    void received(const void* payload, size_t size, bool retained);
    // The loop: what waits, oldest first (out is replaced).
    void take(std::vector<FeedCommandDecision>& out);
    // The loop: the result of one it took; reason empty when carried out.
    void answer(const nlohmann::json& id, const std::string& reason);

  private:
    FeedReader& reader_;
    const size_t waitingMax_;
    std::mutex lock_;  // waiting_
    std::deque<FeedCommandDecision> waiting_;
};
