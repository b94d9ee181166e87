/*
 * Replays a plan over a live session. SimConnect or SimWait, whichever fits the plan's role,
 * handles the login, while the captured frames come from the clock. onTick ticks the session first
 * and then, if linked, sends what is due; onDatagram feeds the session and, in the dialled role,
 * answers heartbeat requests.
 */
#include "simReplayLink.h"

#include "netFrame.h"
#include "netMessages.h"

namespace {

SimConfig quietConfig(SimConfig cfg, uint8_t version) {
    cfg.tags = 0;
    cfg.rate = 0;
    cfg.ownStatus = false;
    cfg.version = version;
    return cfg;
}

}  // namespace

SimReplayLink::SimReplayLink(const SimReplayPlan& plan, const SimConfig& cfg, NetAddr platform,
                             SimReplayOptions options, SimLog log)
    : log_(log), platform_(platform), clock_(plan.frames, options.speed, options.loop) {
    if (plan.role == SimReplayRole::Listening)
        connect_ = std::make_unique<SimConnect>(quietConfig(cfg, NET_VERSION_4), platform, log);
    else
        wait_ = std::make_unique<SimWait>(quietConfig(cfg, plan.version), log);
    // Without this, a heartbeat request arriving before the first captured answer is due would get
    // no reply from here.
    for (const SimReplayFrame& f : plan.frames)
        if (f.use == SimReplayUse::Answer) {
            answer_ = &f;  // until the capture's first answer is reached
            break;
        }
}

bool SimReplayLink::linked() const { return connect_ ? connect_->loggedIn() : wait_->dialled(); }

NetAddr SimReplayLink::peer() const { return connect_ ? platform_ : wait_->platform(); }

void SimReplayLink::onDatagram(const uint8_t* d, size_t n, NetAddr from, int64_t nowMs,
                               std::vector<SimOut>& out) {
    if (connect_) {
        connect_->onDatagram(d, n, from, nowMs, out);
        return;
    }
    // The session sees the datagram first, so the address check below uses the platform as it
    // stands afterwards.
    wait_->onDatagram(d, n, from, nowMs, out);
    static const NetRoleCodes readerCodes = {LOGIN_REQ, LINK_ACK, 0};
    const NetAddr platform = wait_->platform();
    if (answer_ && wait_->dialled() && from.ip == platform.ip && from.port == platform.port &&
        netFrameCheck(d, n, readerCodes) == NetFrameCheck::Ok && netFrameType(d) == HEART_BEAT_REQ)
        out.push_back({from, answer_->frame});
}

void SimReplayLink::onTick(int64_t nowMs, std::vector<SimOut>& out) {
    if (connect_)
        connect_->onTick(nowMs, out);
    else
        wait_->onTick(nowMs, out);
    if (!linked()) {
        if (running_) log_("replay paused");
        running_ = false;
        return;
    }
    if (!running_) {
        running_ = true;
        // Moves the clock's mark to now, so the time spent unlinked isn't played.
        clock_.resume(nowMs);
    }
    std::vector<const SimReplayFrame*> due;
    clock_.due(nowMs, due);
    for (const SimReplayFrame* f : due) {
        // Captured answers aren't sent on schedule; reaching one only changes what the next
        // heartbeat request gets.
        if (f->use == SimReplayUse::Answer) {
            answer_ = f;
            continue;
        }
        out.push_back({peer(), f->frame});
        const uint8_t type = netFrameType(f->frame.data());
        if (type == CP_TAG_REPORT || (type == TAG_REPORT && wait_)) ++reportsSent_;
    }
}
