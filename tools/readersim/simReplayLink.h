// The replaying reader: logs in by itself as readersim does (to a listening
// platform, or waiting to be dialled), then sends the captured frames at
// their pace instead of its own tag population.
#pragma once

#include <memory>

#include "simReader.h"
#include "simReplay.h"

struct SimReplayOptions {
    double speed = 1;
    bool loop = false;
};

class SimReplayLink {
  public:
    // plan outlives the link. cfg: the reader's own name, password and login user; platform: where
    // a capture of the listening role is replayed to (unused when dialled).
    SimReplayLink(const SimReplayPlan& plan, const SimConfig& cfg, NetAddr platform,
                  SimReplayOptions options, SimLog log);
    void onDatagram(const uint8_t* d, size_t n, NetAddr from, int64_t nowMs,
                    std::vector<SimOut>& out);
    void onTick(int64_t nowMs, std::vector<SimOut>& out);
    uint64_t reportsSent() const { return reportsSent_; }
    // All frames sent once (never in rounds).
    bool finished() const { return clock_.finished(); }

  private:
    bool linked() const;
    NetAddr peer() const;
    SimLog log_;
    NetAddr platform_;
    std::unique_ptr<SimConnect> connect_;
    std::unique_ptr<SimWait> wait_;
    SimReplayClock clock_;
    bool running_ = false;
    const SimReplayFrame* answer_ = nullptr;  // the heartbeat answer of the moment
    uint64_t reportsSent_ = 0;
};
