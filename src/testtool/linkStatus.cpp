#include "linkStatus.h"

#include <atomic>

#include "eventTime.h"
#include "netMessages.h"

void linkStatusTake(LinkStatusFacts& f, const NetDiagFrame& frame) {
    if (frame.dir == NetDiagDir::Out) {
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
    if (f.loginsUnanswered > LINK_STATUS_SILENT_LOGINS) return "无应答";
    if (f.refusal == NetVerdict::LoginRefused) return "登录被拒绝";
    return "正在登录 (第 " + std::to_string(f.loginsSent > 0 ? f.loginsSent : 1) + " 次)";
}

namespace {

std::atomic<const NetDiagSink*> passedOn{nullptr};
std::atomic<bool> active{false};
// In the chain of sinks, perhaps below one installed later. User-interface
// thread only.
bool chained = false;

void sinkFrame(const NetDiagFrame& f) {
    // A chain that leads back here is told once.
    thread_local bool inside = false;
    if (inside) return;
    inside = true;
    if (active.load()) linkStatusWatch().take(f);
    const NetDiagSink* b = passedOn.load();
    if (b && b->frame) b->frame(f);
    inside = false;
}
void sinkTrace(const char* text) {
    const NetDiagSink* b = passedOn.load();
    if (b && b->trace) b->trace(text);
}
const NetDiagSink kSink = {sinkFrame, sinkTrace};
// Without a trace sink before it, the link formats no trace texts for this one.
const NetDiagSink kSinkNoTrace = {sinkFrame, nullptr};

bool isOurs(const NetDiagSink* s) { return s == &kSink || s == &kSinkNoTrace; }

}  // namespace

void LinkStatusWatch::start() {
    {
        std::lock_guard<std::mutex> g(lock_);
        facts_ = LinkStatusFacts{};
    }
    keep();
}

void LinkStatusWatch::keep() {
    active = true;
    const NetDiagSink* now = netDiagInstalled();
    if (isOurs(now)) return;
    if (now == nullptr) chained = false;
    // Below a sink that passes on to us: told already.
    if (chained) return;
    passedOn = now;
    netDiagInstall(now && now->trace ? &kSink : &kSinkNoTrace);
    chained = true;
}

void LinkStatusWatch::stop() {
    active = false;
    const NetDiagSink* now = netDiagInstalled();
    if (isOurs(now)) {
        netDiagInstall(passedOn.load());
        passedOn = nullptr;
        chained = false;
    } else if (now == nullptr) {
        chained = false;
    }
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
