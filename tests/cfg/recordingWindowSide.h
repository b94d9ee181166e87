// Test double of the window side: records what the frame thread asks for and
// lets a test wait, with a bound, until a number of calls have come.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "cfgWindowSide.h"

struct WindowCall {
    std::string what;  // "message", "button", "portIndex", "deviceInfo"
    std::string text;
    std::string caption;
    DeviceInfo info;
};

class RecordingWindowSide : public CfgWindowSide {
  public:
    int32_t portIndex = 0;
    std::string portName;

    void showMessage(const char* text, const char* caption) override {
        add({"message", text ? text : "", caption ? caption : "", {}});
    }
    void pressPortButton() override { add({"button", "", "", {}}); }
    int32_t currentPortIndex() override {
        add({"portIndex", "", "", {}});
        return portIndex;
    }
    std::string currentPortName() override { return portName; }
    void deliverDeviceInfo(const DeviceInfo& info) override { add({"deviceInfo", "", "", info}); }

    std::vector<WindowCall> calls() {
        std::lock_guard<std::mutex> hold(mu_);
        return calls_;
    }
    // Kinds of the calls so far, in order.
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
    void add(WindowCall c) {
        {
            std::lock_guard<std::mutex> hold(mu_);
            calls_.push_back(std::move(c));
        }
        cv_.notify_all();
    }
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<WindowCall> calls_;
};
