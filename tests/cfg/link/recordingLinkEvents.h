// Test double of the link's events' receiver: records what the link tells and
// lets a test wait, with a bound, until a number of events have come.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "cfgLinkEvents.h"

struct LinkEvent {
    std::string what;  // "deviceInfo", "setAcknowledged", "readerTooOld", "noAnswer"
    DeviceInfo info;
};

class RecordingLinkEvents : public CfgLinkEvents {
  public:
    void deviceInfo(const DeviceInfo& info) override { add({"deviceInfo", info}); }
    void setAcknowledged() override { add({"setAcknowledged", {}}); }
    void readerTooOld() override { add({"readerTooOld", {}}); }
    void noAnswer() override { add({"noAnswer", {}}); }

    std::vector<LinkEvent> calls() {
        std::lock_guard<std::mutex> hold(mu_);
        return calls_;
    }
    // Kinds of the events so far, in order.
    std::vector<std::string> kinds() {
        std::vector<std::string> out;
        for (const auto& c : calls()) out.push_back(c.what);
        return out;
    }
    bool waitForCalls(size_t count, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> hold(mu_);
        return cv_.wait_for(hold, bound, [&] { return calls_.size() >= count; });
    }

  private:
    void add(LinkEvent c) {
        {
            std::lock_guard<std::mutex> hold(mu_);
            calls_.push_back(std::move(c));
        }
        cv_.notify_all();
    }
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<LinkEvent> calls_;
};
