#include "sorvantaSession.h"

#include <cstring>

#include "cfgFrame.h"
#include "cfgFrameThread.h"
#include "fieldRules.h"
#include "serial.h"

// What the frame thread reports, kept for the waiting caller.
class LinkSession::Side : public CfgWindowSide {
  public:
    void showMessage(const char* text, const char* /*caption*/) override {
        std::lock_guard<std::mutex> hold(mu_);
        if (text != nullptr && std::strcmp(text, CFG_TEXT_SET_OK) == 0) acked_ = true;
        cv_.notify_all();
    }
    // Comes only after the version message: the page's port button closes the
    // port. Flagged once closed, so that no later open of the caller's is hit.
    void pressPortButton() override {
        serialClose();
        std::lock_guard<std::mutex> hold(mu_);
        oldReader_ = true;
        cv_.notify_all();
    }
    int32_t currentPortIndex() override { return 0; }
    void deliverDeviceInfo(const DeviceInfo& info) override {
        std::lock_guard<std::mutex> hold(mu_);
        info_ = info;
        gotInfo_ = true;
        cv_.notify_all();
    }

    void clear() {
        std::lock_guard<std::mutex> hold(mu_);
        acked_ = oldReader_ = gotInfo_ = false;
    }
    // Waits for the device information or the version message.
    LinkResult waitInfo(std::chrono::milliseconds bound, DeviceInfo* info) {
        std::unique_lock<std::mutex> hold(mu_);
        cv_.wait_for(hold, bound, [&] { return gotInfo_ || oldReader_; });
        if (gotInfo_) {
            *info = info_;
            return LinkResult::Ok;
        }
        return oldReader_ ? LinkResult::OldReader : LinkResult::NoAnswer;
    }
    LinkResult waitAck(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> hold(mu_);
        return cv_.wait_for(hold, bound, [&] { return acked_; }) ? LinkResult::Ok
                                                                 : LinkResult::NoAnswer;
    }

  private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool acked_ = false, oldReader_ = false, gotInfo_ = false;
    DeviceInfo info_;
};

const char* linkResultText(LinkResult r) {
    switch (r) {
        case LinkResult::OpenFailed:
            return CFG_TEXT_OPEN_FAILED;
        case LinkResult::OldReader:
            return CFG_TEXT_OLD_READER;
        case LinkResult::NoAnswer:
            return CFG_TEXT_NO_ANSWER;
        default:
            return nullptr;
    }
}

LinkSession::LinkSession() : side_(new Side) {
    cfgSetWindowSide(side_.get());
    readThread_ = std::thread(serialReadThreadRun, std::cref(stop_));
    frameThread_ = std::thread(cfgFrameThreadRun, std::cref(stop_));
}

LinkSession::~LinkSession() {
    stop_ = true;
    serialClose();  // a read thread waiting on an open port ends only after a close
    readThread_.join();
    frameThread_.join();
    cfgLinkReset();
}

LinkResult LinkSession::readInfo(const std::string& portPath, DeviceInfo* info,
                                 std::chrono::milliseconds bound) {
    side_->clear();
    if (!serialOpen(portPath.c_str())) return LinkResult::OpenFailed;
    replyCountdown = 3;
    cfgSendRequest();
    const LinkResult r = side_->waitInfo(bound, info);
    // A reply closes the port itself; after a version message or no answer the
    // page's button does.
    serialClose();
    replyCountdown = 0;
    return r;
}

LinkResult LinkSession::writeRecord(const std::string& portPath, const uint8_t* record, size_t size,
                                    std::chrono::milliseconds bound) {
    side_->clear();
    if (!serialOpen(portPath.c_str())) return LinkResult::OpenFailed;
    // Set before the send: the answer may come while serialWrite still waits.
    replyCountdown = 3;
    cfgSendFrame(record, int(size));
    const LinkResult r = side_->waitAck(bound);
    serialClose();
    replyCountdown = 0;
    return r;
}
