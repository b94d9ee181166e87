/*
 * Parses each broker message, then queues it for the loop or answers the refusal at once; the lock
 * guards only the queue.
 */
#include "feedCommands.h"

void FeedCommands::received(const void* payload, size_t size, bool retained) {
    FeedCommandDecision d = feedCommandParse(payload, size);
    if (d.accepted() && retained) d.reason = "retained commands are not carried out";
    if (d.accepted()) {
        std::lock_guard<std::mutex> g(lock_);
        if (waiting_.size() < waitingMax_) {
            waiting_.push_back(std::move(d));
            return;
        }
        d.reason = "busy: too many commands waiting";
    }
    // The guard's scope has ended here, so commandResult runs without lock_ held.
    answer(d.id, d.reason);
}

void FeedCommands::take(std::vector<FeedCommandDecision>& out) {
    // Entries left from the last call would otherwise be carried out again.
    out.clear();
    std::lock_guard<std::mutex> g(lock_);
    for (FeedCommandDecision& d : waiting_) out.push_back(std::move(d));
    waiting_.clear();
}

void FeedCommands::answer(const nlohmann::json& id, const std::string& reason) {
    reader_.commandResult(feedCommandResult(id, reason));
}
