// What a role (listening: netListen.cpp, dialing: netDial.cpp) gives the
// shared link code. The opens install their role for the link they open; the
// shared code reaches it only through this value, which takes the link as a
// backend takes its context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netAnswers.h"
#include "netDiag.h"
#include "netFrame.h"
#include "netLinkState.h"

// Type codes and version byte of the operator's commands.
struct NetCommandCodes {
    uint8_t version;
    uint8_t call;
    uint8_t sms;
};

struct NetRole {
    const NetRoleCodes* codes;
    // A frame that passed netFrameCheck, n bytes, from its sender. Link lock
    // held. Returns the reader's answer to tell once the lock is let go (kind
    // None: nothing to tell); *verdict gets the frame's fate.
    NetAnswer (*dispatch)(NetLink& link, NetAddr from, const uint8_t* frame, size_t n,
                          NetVerdict* verdict);
    // Read at each send. Link lock held.
    NetCommandCodes (*commandCodes)(const NetLink& link);
    // The one-second housekeeping. Link lock held.
    void (*tick)(NetLink& link);
};

extern const NetRole netRoleListen;
extern const NetRole netRoleDial;

// The link's tick hook, if any (link lock held).
inline void netTickHookCall(const NetLink& link) {
    if (NetTickHook hook = link.tickHook.load()) hook();
}
