// A capture as readersim replay reads it: whatever the file, the plan holds
// only whole link frames in time order, and its clock hands each out once
// per round.
#include <algorithm>

#include "fuzzTarget.h"
#include "netFrame.h"
#include "simReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzExact file(std::vector<uint8_t>(data, data + size));
    SimReplayPlan plan;
    std::string error;
    const bool ok = simReplayPlan(file.data(), file.size(), &plan, &error);
    FUZZ_CHECK(ok || !error.empty());
    if (!ok) return 0;
    FUZZ_CHECK(!plan.frames.empty());
    int64_t last = 0;
    for (const SimReplayFrame& f : plan.frames) {
        FUZZ_CHECK(f.atUs >= last);
        last = f.atUs;
        FUZZ_CHECK(f.frame.size() >= NET_HEADER_LEN);
        FUZZ_CHECK(netFramePayloadLen(f.frame.data()) + NET_HEADER_LEN == f.frame.size());
    }

    // Two rounds at a speed that covers a round in about 100 ticks.
    const double speed = std::max(1.0, double(last + 1000000) / 100000.0);
    SimReplayClock clock(plan.frames, speed, true);
    std::vector<const SimReplayFrame*> due;
    clock.resume(0);
    for (int64_t t = 0; t <= 210 && due.size() <= 2 * plan.frames.size(); ++t) clock.due(t, due);
    FUZZ_CHECK(due.size() >= plan.frames.size());
    for (size_t i = 0; i < due.size(); ++i)
        FUZZ_CHECK(due[i] == &plan.frames[i % plan.frames.size()]);
    return 0;
}
