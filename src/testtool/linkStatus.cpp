/*
 * Condenses the link's diagnostic frames into one status line. Observer hands each frame to
 * LinkStatusWatch, which folds it into its LinkStatusFacts with linkStatusTake under a mutex;
 * linkStatusText words a set of facts and touches no shared state. start clears the facts and,
 * through keep, adds the observer unless it is in place already; stop removes it.
 */
#include "linkStatus.h"

#include "eventTime.h"
#include "netMessages.h"
#include "pageLink.h"

void linkStatusTake(LinkStatusFacts& f, const NetDiagFrame& frame) {
    if (frame.dir == NetDiagDir::Out) {
        // Only a dialing link sends logins to count; other frames going out change nothing.
        if (!frame.listening && frame.type == LOGIN_REQ) {
            ++f.loginsSent;
            ++f.loginsUnanswered;
        }
        return;
    }
    // Anything from the reader shows it is there, whatever became of it.
    if (frame.verdict != NetVerdict::NotFromReader) f.loginsUnanswered = 0;
    switch (frame.verdict) {
        case NetVerdict::NameRefused:
        case NetVerdict::AnswerWrongDigest:
        case NetVerdict::LoginRefused:
            f.refusal = frame.verdict;
            break;
        case NetVerdict::LoginAccepted:
            // Sent stands for no refusal. With loginsSent at 0, the count begins again at 1 when
            // the link has to log in anew.
            f.refusal = NetVerdict::Sent;
            f.loginsSent = 0;
            f.loggedInUs = frame.timeUs;
            break;
        default:
            break;
    }
}

std::string linkStatusText(bool running, bool listening, int loggedIn, const LinkStatusFacts& f,
                           int utcOffsetMinutes) {
    if (!running) return "";
    if (loggedIn) {
        if (f.loggedInUs == 0) return "已连接";
        // "12:00:01.234" to the second
        return "已连接 " + eventTimeOfDay(f.loggedInUs, utcOffsetMinutes).substr(0, 8);
    }
    if (listening) {
        if (f.refusal == NetVerdict::NameRefused) return "设备名称不符";
        if (f.refusal == NetVerdict::AnswerWrongDigest) return "设备密码不符";
        return "等待读卡器登录";
    }
    // Silence outranks an older refusal. With a limit of 3 the fourth unanswered login shows it,
    // and the next frame from the reader takes it back.
    if (f.loginsUnanswered > LINK_STATUS_SILENT_LOGINS) return "无应答";
    if (f.refusal == NetVerdict::LoginRefused) return "登录被拒绝";
    // Shows 1 while no login has been seen yet.
    return "正在登录 (第 " + std::to_string(f.loginsSent > 0 ? f.loginsSent : 1) + " 次)";
}

namespace {

// The watch's observer of the session's link; added while the link is open.
class Observer final : public NetDiagObserver {
  public:
    void frame(const NetDiagFrame& f) override { linkStatusWatch().take(f); }
};
Observer observer;
// User-interface thread only.
bool added = false;

}  // namespace

void LinkStatusWatch::start() {
    {
        std::lock_guard<std::mutex> g(lock_);
        facts_ = LinkStatusFacts{};
    }
    // Called once lock_ is released: take locks it while the link's lock is held, so calling the
    // link with lock_ held would take the two in opposite order and could deadlock.
    keep();
}

void LinkStatusWatch::keep() {
    if (added) return;
    pageLink().diagAdd(&observer, false);
    added = true;
}

void LinkStatusWatch::stop() {
    if (!added) return;
    pageLink().diagRemove(&observer);
    added = false;
}

void LinkStatusWatch::take(const NetDiagFrame& frame) {
    std::lock_guard<std::mutex> g(lock_);
    linkStatusTake(facts_, frame);
}

LinkStatusFacts LinkStatusWatch::facts() const {
    std::lock_guard<std::mutex> g(lock_);
    return facts_;
}

LinkStatusWatch& linkStatusWatch() {
    static LinkStatusWatch watch;
    return watch;
}
