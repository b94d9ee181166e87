#include "feedQueue.h"

namespace {

size_t sizeOf(const FeedMessage& m) { return m.topic.size() + m.payload.size(); }

}  // namespace

void FeedQueue::dropFront() {
    bytes_ -= sizeOf(q_.front());
    q_.pop_front();
    ++dropped_;
}

void FeedQueue::trim() {
    while (!q_.empty() && (q_.size() > limits_.messages || bytes_ > limits_.bytes)) dropFront();
}

void FeedQueue::push(FeedMessage m) {
    bytes_ += sizeOf(m);
    q_.push_back(std::move(m));
    trim();
}

void FeedQueue::pushFront(std::vector<FeedMessage> messages) {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        bytes_ += sizeOf(*it);
        q_.push_front(std::move(*it));
    }
    trim();
}

bool FeedQueue::pop(FeedMessage* out, FeedClock::time_point now) {
    while (!q_.empty() && now - q_.front().made > limits_.age) dropFront();
    if (q_.empty()) return false;
    bytes_ -= sizeOf(q_.front());
    *out = std::move(q_.front());
    q_.pop_front();
    return true;
}
