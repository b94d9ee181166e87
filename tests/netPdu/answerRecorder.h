// Installs itself as the link's answer observer while it lives and keeps what
// it is told.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <vector>

#include "netAnswers.h"
#include "netDefaultLink.h"

class AnswerRecorder final : public NetAnswerObserver {
  public:
    AnswerRecorder() { netAnswerObserverInstall(this); }
    ~AnswerRecorder() override { netAnswerObserverInstall(nullptr); }
    AnswerRecorder(const AnswerRecorder&) = delete;
    AnswerRecorder& operator=(const AnswerRecorder&) = delete;

    void answered(const NetAnswer& a) override {
        {
            std::lock_guard<std::mutex> g(lock_);
            told_.push_back(a);
        }
        changed_.notify_all();
    }
    // What was told once at least n answers came, or after the bound.
    std::vector<NetAnswer> waitFor(
        size_t n, std::chrono::milliseconds bound = std::chrono::milliseconds(3000)) {
        std::unique_lock<std::mutex> g(lock_);
        changed_.wait_for(g, bound, [&] { return told_.size() >= n; });
        return told_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<NetAnswer> told_;
};

// Kind, acceptance and sender's address, for comparing whole lists.
struct AnswerSeen {
    NetAnswerKind kind;
    bool accepted;
    uint32_t ip;
    bool operator==(const AnswerSeen& o) const {
        return kind == o.kind && accepted == o.accepted && ip == o.ip;
    }
};
inline std::ostream& operator<<(std::ostream& os, const AnswerSeen& a) {
    return os << (a.kind == NetAnswerKind::Call  ? "call"
                  : a.kind == NetAnswerKind::Sms ? "sms"
                                                 : "none")
              << (a.accepted ? " accepted from " : " refused from ") << std::hex << a.ip
              << std::dec;
}
inline std::vector<AnswerSeen> answersSeen(const std::vector<NetAnswer>& told) {
    std::vector<AnswerSeen> out;
    for (const NetAnswer& a : told) out.push_back({a.kind, a.accepted, a.from.ip});
    return out;
}
