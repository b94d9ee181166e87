#include "feedSiteCommands.h"

#include <string_view>

#include "feedTopic.h"

namespace {

constexpr size_t MQTT_TOPIC_BYTES_MAX = 65535;
constexpr std::string_view RESULT_LEAF = "/result";

}  // namespace

FeedSiteCommands::FeedSiteCommands(FeedPublisher& publisher,
                                   const std::vector<std::string>& readers, const std::string& now,
                                   size_t waitingMax)
    : publisher_(publisher),
      filter_(feedSiteCommandFilter(publisher.site())),
      waitingMax_(waitingMax) {
    for (const std::string& name : readers) {
        FeedReader& r = publisher_.reader(name, now);
        byTopic_[r.commandTopic()] = Target{name, &r};
        byName_[name] = &r;
    }
}

void FeedSiteCommands::received(const std::string& topic, const void* payload, size_t size,
                                bool retained) {
    FeedCommandDecision d = feedCommandParse(payload, size);
    const auto at = byTopic_.find(topic);
    if (at == byTopic_.end()) {
        // The id is echoed when there is one, so the sender can tell which it was.
        // A topic too long to answer on is left unanswered.
        if (topic.size() + RESULT_LEAF.size() <= MQTT_TOPIC_BYTES_MAX)
            publisher_.commandResult(topic + std::string(RESULT_LEAF),
                                     feedCommandResult(d.id, "no reader of that name in the site"));
        return;
    }
    if (d.accepted() && retained) d.reason = "retained commands are not carried out";
    if (d.accepted()) {
        std::lock_guard<std::mutex> g(lock_);
        if (waiting_.size() < waitingMax_) {
            waiting_.push_back({at->second.name, std::move(d)});
            return;
        }
        d.reason = "busy: too many commands waiting";
    }
    at->second.reader->commandResult(feedCommandResult(d.id, d.reason));
}

void FeedSiteCommands::take(std::vector<FeedSiteCommand>& out) {
    out.clear();
    std::lock_guard<std::mutex> g(lock_);
    for (FeedSiteCommand& c : waiting_) out.push_back(std::move(c));
    waiting_.clear();
}

void FeedSiteCommands::answer(const std::string& reader, const nlohmann::json& id,
                              const std::string& reason) {
    const auto at = byName_.find(reader);
    if (at != byName_.end()) at->second->commandResult(feedCommandResult(id, reason));
}
