#include "cfgReplyWait.h"

#include <atomic>

#include "cfgLinkEvents.h"

namespace {

// Armed and ticked by the asker's thread, ended by the frame thread.
std::atomic<int32_t> replyCountdown{0};

}  // namespace

void cfgReplyArm() { replyCountdown.store(CFG_REPLY_TICKS); }

void cfgReplyEnd() { replyCountdown.store(0); }

int32_t cfgReplyTicksLeft() { return replyCountdown.load(); }

void cfgReplyTick() {
    // Only the tick that takes it from 1 to 0 reports, whatever ends the wait meanwhile.
    int32_t left = replyCountdown.load();
    while (left > 0 && !replyCountdown.compare_exchange_weak(left, left - 1)) {
    }
    if (left != 1) return;
    if (CfgLinkEvents* events = cfgLinkEvents()) events->noAnswer();
}
