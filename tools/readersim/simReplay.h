// What a captured link gives a replay: the frames the reader sent, in the
// order and at the times they were captured, and the clock that hands them
// out again, faster or in rounds. Pure: bytes in, frames and times out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class SimReplayRole { Listening, Dialing };

enum class SimReplayUse {
    Send,    // sent to the tool at its time
    Answer,  // from its time on, the answer to the tool's heartbeat requests
};

struct SimReplayFrame {
    int64_t atUs;  // since the first of the reader's frames
    SimReplayUse use;
    std::vector<uint8_t> frame;
};

struct SimReplayPlan {
    SimReplayRole role = SimReplayRole::Listening;
    // Dialing role: the version the reader logged in with (its tag reports'
    // layout follows from it).
    uint8_t version = 4;
    std::vector<SimReplayFrame> frames;
    size_t tagReports = 0;
};

// Reads a capture (IPv4, raw IP, Ethernet or Linux cooked link type) and picks
// the reader's frames out of it: well-formed link frames of the reader's
// types, sent to the listening tool's address and port, or from the dialled
// reader's (the side that keeps them; the other may come back from a new
// port). Tag reports and heartbeats
// (listening role), tag reports and link requests (dialing role) are sent;
// the reader's heartbeat answers are kept to answer with; logins and
// everything else are left out. False with a reason when the bytes are not
// a capture or hold none of the reader's frames.
bool simReplayPlan(const uint8_t* bytes, size_t len, SimReplayPlan* plan, std::string* error);

// Hands out a plan's frames at the captured pace, speed times faster. In
// rounds (loop), a round starts again a second of capture time after the
// previous round's last frame.
class SimReplayClock {
  public:
    SimReplayClock(const std::vector<SimReplayFrame>& frames, double speed, bool loop);
    // The capture's time runs from nowMs on (at the start and after a pause).
    void resume(int64_t nowMs);
    // The frames due by nowMs, in capture order. After a stall at most a
    // second of real time is caught up.
    void due(int64_t nowMs, std::vector<const SimReplayFrame*>& out);
    bool finished() const { return !loop_ && next_ >= frames_.size(); }

  private:
    const std::vector<SimReplayFrame>& frames_;
    double speed_;
    bool loop_;
    int64_t roundUs_;
    int64_t playedUs_ = 0;  // capture time reached in this round
    int64_t clockMs_ = -1;
    size_t next_ = 0;
};
