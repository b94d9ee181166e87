// The tag feed of one site for a broker: each reader's state (retained), its
// events and, once a second, its tag reports; the tool's own online state.
// Readers are named by whoever runs the links (a device name, an address), so
// one publisher serves one link or a whole site. A transport (the broker
// client) takes the messages from its own thread; nothing here waits on it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "feedPayload.h"
#include "feedQueue.h"

class FeedPublisher;

// One reader's topics.
class FeedReader {
  public:
    // One tag report, from the receive thread: kept until the next second().
    // Beyond the limit's reports a second they are counted as dropped.
    void report(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                const uint8_t* extra, int extraLen, const TagTime& time);
    // The state as it now stands; published retained, the latest one winning.
    void state(const FeedReaderState& s);
    // One event object of the event lines, QoS 1.
    void event(const nlohmann::json& e);
    // Where the broker's commands for this reader come, and their results go
    // (QoS 1, from any thread).
    const std::string& commandTopic() const { return commandTopic_; }
    void commandResult(std::string payload);

  private:
    friend class FeedPublisher;
    FeedReader(FeedPublisher& owner, const std::string& site, const std::string& name);

    FeedPublisher& owner_;
    const std::string stateTopic_, eventsTopic_, tagsTopic_, commandTopic_, resultTopic_;
    std::mutex lock_;  // the second's reports
    std::vector<FeedReport> batch_;
    uint64_t batchDropped_ = 0;
    // The loop thread's: built from batch_, kept for their capacity.
    std::vector<FeedReport> spare_;
    std::string text_;
};

// How the transport stands, for the notices and the live view.
struct FeedStatus {
    bool up = false;       // connected to the broker
    uint64_t outages = 0;  // times the link was lost or not made
    uint64_t dropped = 0;  // messages that will never reach the broker
    uint64_t queued = 0;   // waiting now
    std::string problem;   // why the last link was lost or not made
};

class FeedPublisher {
  public:
    FeedPublisher(std::string site, int tagsQos, FeedLimits limits = FeedLimits());
    FeedPublisher(const FeedPublisher&) = delete;
    FeedPublisher& operator=(const FeedPublisher&) = delete;

    // The reader of that name, made on first use with state never (since
    // now); the reference stays valid as long as the publisher.
    FeedReader& reader(const std::string& name, const std::string& now);
    // Each reader's reports since the last call, as one tags message (none
    // for a reader that reported nothing).
    void second(FeedClock::time_point now);
    // The tool is ending: its state becomes "offline" (published retained).
    void toolEnding();
    // A command's result on a topic of no reader (QoS 1, from any thread).
    void commandResult(const std::string& topic, std::string payload);
    // The topics' site level, unescaped.
    const std::string& site() const { return site_; }

    // The transport's side.
    const std::string& toolTopic() const { return toolTopic_; }
    // The next message to hand to the broker: retained states not yet
    // published since the link came up first, then the queue.
    bool take(FeedMessage* out, FeedClock::time_point now);
    // Handed out but not delivered when the link was lost: retained ones are
    // published again anyway, the others go back to the front of the queue.
    void giveBack(std::vector<FeedMessage> messages);
    // The broker refused a message for good (too large, not a topic).
    void refused(uint64_t count);
    void linkUp();
    void linkDown(const std::string& problem);
    // Nothing waits: every retained state published and the queue empty.
    bool idle();
    FeedStatus status();

  private:
    friend class FeedReader;
    void push(FeedMessage m);
    void retain(const std::string& topic, std::string payload);

    const std::string site_;
    const std::string toolTopic_;
    const int tagsQos_;
    const FeedLimits limits_;

    std::mutex readersLock_;  // the list only; each reader has its own lock
    std::map<std::string, std::unique_ptr<FeedReader>> readers_;

    std::mutex lock_;  // all below
    FeedQueue queue_;
    struct Retained {
        std::string payload;
        bool pending = true;  // not yet published on this link
    };
    std::map<std::string, Retained> retained_;
    size_t retainedPending_ = 0;  // of retained_
    uint64_t otherDropped_ = 0;
    FeedStatus status_;
};

// What a console tool last told of the link.
struct FeedTold {
    bool up = false;
    uint64_t outages = 0;
    uint64_t droppedBefore = 0;  // dropped when the present spell began
    bool droppingTold = false;   // in the present spell
};

// The line to print when the link's story moved on from what was told (told
// is updated): lost or never made (once per outage, with the reason),
// messages dropped (once per spell, up or down), back again (with what was
// dropped meanwhile). Empty when there is nothing new to say.
std::string feedNotice(FeedTold& told, const FeedStatus& now, const std::string& broker);
