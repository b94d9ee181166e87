// The messages waiting for the broker: bounded in count, bytes and age, so a
// broker that is slow or gone costs the tool a fixed amount of memory and the
// newest messages are the ones kept. Not locked: its owner locks.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

using FeedClock = std::chrono::steady_clock;

struct FeedMessage {
    std::string topic;
    std::string payload;
    int qos = 0;
    bool retain = false;
    FeedClock::time_point made{};
};

struct FeedLimits {
    // A site's first second may bring a tagSeen for every tag of every reader.
    size_t messages = 100000;
    size_t bytes = size_t(64) << 20;
    std::chrono::seconds age{60};
    size_t reportsPerSecond = 20000;  // per reader, in one tags message
};

class FeedQueue {
  public:
    explicit FeedQueue(const FeedLimits& limits) : limits_(limits) {}
    // At the back; the oldest go while the queue is over a bound (a message
    // over the byte bound by itself goes at once).
    void push(FeedMessage m);
    // Back at the front, in their order (messages handed out but not
    // delivered); the oldest go while over a bound.
    void pushFront(std::vector<FeedMessage> messages);
    // The oldest message not older than the age bound at now; older ones go.
    bool pop(FeedMessage* out, FeedClock::time_point now);

    size_t size() const { return q_.size(); }
    size_t bytes() const { return bytes_; }
    // Messages that went unsent, from the start.
    uint64_t dropped() const { return dropped_; }

  private:
    void trim();
    void dropFront();

    FeedLimits limits_;
    std::deque<FeedMessage> q_;
    size_t bytes_ = 0;
    uint64_t dropped_ = 0;
};
