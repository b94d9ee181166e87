#include "feedPublisher.h"

#include "feedTopic.h"

FeedReader::FeedReader(FeedPublisher& owner, const std::string& site, const std::string& name)
    : owner_(owner),
      stateTopic_(feedReaderTopic(site, name, "state")),
      eventsTopic_(feedReaderTopic(site, name, "events")),
      tagsTopic_(feedReaderTopic(site, name, "tags")),
      commandTopic_(feedReaderTopic(site, name, "cmd")),
      resultTopic_(feedReaderTopic(site, name, "cmd/result")) {}

void FeedReader::report(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                        const uint8_t* extra, int extraLen, const TagTime& time) {
    FeedReport r{tagId, substation, state, rssi, 0, {}, time};
    for (int i = 0; i < extraLen && i < TAG_EXTRA_MAX; ++i) r.extra[r.extraLen++] = extra[i];
    std::lock_guard<std::mutex> g(lock_);
    if (batch_.size() >= owner_.limits_.reportsPerSecond) {
        ++batchDropped_;
        return;
    }
    batch_.push_back(r);
}

void FeedReader::state(const FeedReaderState& s) {
    owner_.retain(stateTopic_, feedStatePayload(s));
}

void FeedReader::event(const nlohmann::json& e) {
    owner_.push(FeedMessage{eventsTopic_, feedEventPayload(e), 1, false, FeedClock::now()});
}

void FeedReader::commandResult(std::string payload) {
    owner_.push(FeedMessage{resultTopic_, std::move(payload), 1, false, FeedClock::now()});
}

FeedPublisher::FeedPublisher(std::string site, int tagsQos, FeedLimits limits)
    : site_(std::move(site)),
      toolTopic_(feedToolTopic(site_)),
      tagsQos_(tagsQos),
      limits_(limits),
      queue_(limits) {
    retained_[toolTopic_].payload = "online";
    retainedPending_ = 1;
}

FeedReader& FeedPublisher::reader(const std::string& name, const std::string& now) {
    std::lock_guard<std::mutex> g(readersLock_);
    auto it = readers_.find(name);
    if (it != readers_.end()) return *it->second;
    FeedReader* r = new FeedReader(*this, site_, name);
    readers_.emplace(name, std::unique_ptr<FeedReader>(r));
    FeedReaderState never;
    never.since = now;
    r->state(never);
    return *r;
}

void FeedPublisher::second(FeedClock::time_point now) {
    std::lock_guard<std::mutex> g(readersLock_);
    for (auto& entry : readers_) {
        FeedReader& r = *entry.second;
        uint64_t over;
        {
            std::lock_guard<std::mutex> rg(r.lock_);
            r.spare_.swap(r.batch_);
            over = r.batchDropped_;
            r.batchDropped_ = 0;
        }
        if (over != 0) {
            std::lock_guard<std::mutex> lg(lock_);
            otherDropped_ += over;
        }
        if (r.spare_.empty()) continue;
        feedTagsPayload(r.text_, r.spare_);
        r.spare_.clear();
        push(FeedMessage{r.tagsTopic_, r.text_, tagsQos_, false, now});
    }
}

void FeedPublisher::toolEnding() { retain(toolTopic_, "offline"); }

void FeedPublisher::commandResult(const std::string& topic, std::string payload) {
    push(FeedMessage{topic, std::move(payload), 1, false, FeedClock::now()});
}

void FeedPublisher::push(FeedMessage m) {
    std::lock_guard<std::mutex> g(lock_);
    queue_.push(std::move(m));
}

void FeedPublisher::retain(const std::string& topic, std::string payload) {
    std::lock_guard<std::mutex> g(lock_);
    auto [it, fresh] = retained_.try_emplace(topic);
    Retained& r = it->second;
    r.payload = std::move(payload);
    if (fresh || !r.pending) ++retainedPending_;
    r.pending = true;
}

bool FeedPublisher::take(FeedMessage* out, FeedClock::time_point now) {
    std::lock_guard<std::mutex> g(lock_);
    // Looked for only while some wait: a site has a state for each reader.
    for (auto it = retained_.begin(); retainedPending_ != 0 && it != retained_.end(); ++it) {
        if (!it->second.pending) continue;
        it->second.pending = false;
        --retainedPending_;
        *out = FeedMessage{it->first, it->second.payload, 1, true, now};
        return true;
    }
    return queue_.pop(out, now);
}

void FeedPublisher::giveBack(std::vector<FeedMessage> messages) {
    std::vector<FeedMessage> again;
    std::lock_guard<std::mutex> g(lock_);
    for (FeedMessage& m : messages) {
        if (m.retain) {
            auto it = retained_.find(m.topic);
            if (it != retained_.end() && !it->second.pending) {
                it->second.pending = true;
                ++retainedPending_;
            }
        } else {
            again.push_back(std::move(m));
        }
    }
    queue_.pushFront(std::move(again));
}

void FeedPublisher::refused(uint64_t count) {
    std::lock_guard<std::mutex> g(lock_);
    otherDropped_ += count;
}

void FeedPublisher::linkUp() {
    std::lock_guard<std::mutex> g(lock_);
    // A broker that came back may have lost its retained messages, and the
    // tool's last will has said offline: every state is published anew.
    for (auto& entry : retained_) entry.second.pending = true;
    retainedPending_ = retained_.size();
    status_.up = true;
}

void FeedPublisher::linkDown(const std::string& problem) {
    std::lock_guard<std::mutex> g(lock_);
    if (status_.up || status_.outages == 0) ++status_.outages;
    status_.up = false;
    status_.problem = problem;
}

bool FeedPublisher::idle() {
    std::lock_guard<std::mutex> g(lock_);
    return retainedPending_ == 0 && queue_.size() == 0;
}

FeedStatus FeedPublisher::status() {
    std::lock_guard<std::mutex> g(lock_);
    FeedStatus s = status_;
    s.dropped = queue_.dropped() + otherDropped_;
    s.queued = queue_.size();
    return s;
}

std::string feedNotice(FeedTold& told, const FeedStatus& now, const std::string& broker) {
    if (now.outages > told.outages) {
        told.outages = now.outages;
        const uint64_t lost = now.dropped - told.droppedBefore;
        told.up = now.up;
        told.droppedBefore = now.dropped;
        told.droppingTold = false;
        if (!now.up)
            return "broker " + broker + " not reachable (" + now.problem +
                   "); reconnecting, keeping the newest messages";
        return "broker " + broker + " lost (" + now.problem + ") and reached again; " +
               std::to_string(lost) + " messages dropped meanwhile";
    }
    if (now.up && !told.up) {
        const uint64_t lost = now.dropped - told.droppedBefore;
        told.up = true;
        told.droppedBefore = now.dropped;
        told.droppingTold = false;
        if (told.outages == 0) return {};  // the first link: nothing to say
        return "broker " + broker + " reached again; " + std::to_string(lost) +
               " messages dropped while it was away";
    }
    if (now.dropped > told.droppedBefore && !told.droppingTold) {
        told.droppingTold = true;
        return "broker " + broker + (now.up ? " too slow" : " away") +
               ": dropping the oldest messages (bounds in --help)";
    }
    return {};
}
