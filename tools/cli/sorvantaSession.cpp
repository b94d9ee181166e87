#include "sorvantaSession.h"

#include "cfgFrameThread.h"
#include "cfgLinkEvents.h"
#include "cfgLinkTexts.h"
#include "cfgReplyWait.h"
#include "cfgSend.h"
#include "serial.h"

// What the link tells, kept for the waiting caller.
class LinkSession::Events : public CfgLinkEvents {
  public:
    void deviceInfo(const DeviceInfo& info) override {
        std::lock_guard<std::mutex> hold(mu_);
        info_ = info;
        gotInfo_ = true;
        cv_.notify_all();
    }
    void setAcknowledged() override {
        std::lock_guard<std::mutex> hold(mu_);
        acked_ = true;
        cv_.notify_all();
    }
    // The page's port button closes the port after the version message.
    // Flagged once closed, so that no later open of the caller's is hit.
    void readerTooOld() override {
        serialClose();
        std::lock_guard<std::mutex> hold(mu_);
        oldReader_ = true;
        cv_.notify_all();
    }
    void noAnswer() override {
        std::lock_guard<std::mutex> hold(mu_);
        noAnswer_ = true;
        cv_.notify_all();
    }

    void clear() {
        std::lock_guard<std::mutex> hold(mu_);
        acked_ = oldReader_ = gotInfo_ = noAnswer_ = false;
    }
    // Waits for the device information or the version message.
    LinkResult waitInfo(std::chrono::milliseconds bound, DeviceInfo* info) {
        if (!waitFor(bound, [this] { return gotInfo_ || oldReader_; })) return LinkResult::NoAnswer;
        std::lock_guard<std::mutex> hold(mu_);
        if (!gotInfo_) return LinkResult::OldReader;
        *info = info_;
        return LinkResult::Ok;
    }
    LinkResult waitAck(std::chrono::milliseconds bound) {
        return waitFor(bound, [this] { return acked_; }) ? LinkResult::Ok : LinkResult::NoAnswer;
    }

  private:
    // Waits until done() holds, ticking the link's reply wait as the pages'
    // timer does, its ticks spread over bound. False when the link told no
    // answer, or the ticks ran out with the wait ended by another reply.
    template <typename Done>
    bool waitFor(std::chrono::milliseconds bound, Done done) {
        const auto start = std::chrono::steady_clock::now();
        for (int tick = 1; tick <= CFG_REPLY_TICKS; ++tick) {
            {
                std::unique_lock<std::mutex> hold(mu_);
                cv_.wait_until(hold, start + bound * tick / CFG_REPLY_TICKS,
                               [&] { return done() || noAnswer_; });
                if (done()) return true;
                if (noAnswer_) return false;
            }
            cfgReplyTick();  // tells noAnswer on this thread: not under the lock
        }
        std::lock_guard<std::mutex> hold(mu_);
        return done();
    }

    std::mutex mu_;
    std::condition_variable cv_;
    bool acked_ = false, oldReader_ = false, gotInfo_ = false, noAnswer_ = false;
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

LinkSession::LinkSession() : events_(new Events) {
    cfgSetLinkEvents(events_.get());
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
    events_->clear();
    if (!serialOpen(portPath.c_str())) return LinkResult::OpenFailed;
    cfgSendRequest();
    const LinkResult r = events_->waitInfo(bound, info);
    // A reply closes the port itself; after a version message or no answer the
    // page's button does.
    serialClose();
    return r;
}

LinkResult LinkSession::writeRecord(const std::string& portPath, const uint8_t* record, size_t size,
                                    std::chrono::milliseconds bound) {
    events_->clear();
    if (!serialOpen(portPath.c_str())) return LinkResult::OpenFailed;
    cfgSendFrame(record, int(size));
    const LinkResult r = events_->waitAck(bound);
    serialClose();
    return r;
}
