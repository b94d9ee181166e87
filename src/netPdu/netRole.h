// What a role (listening: netListen.cpp, dialing: netDial.cpp) gives the
// shared link code. netServerOpen and netClientOpen install their role for the
// link they open; the shared code reaches it only through this value.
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
    NetAnswer (*dispatch)(NetAddr from, const uint8_t* frame, size_t n, NetVerdict* verdict);
    // Read at each send. Link lock held.
    NetCommandCodes (*commandCodes)();
    // The one-second housekeeping. Link lock held.
    void (*tick)();
};

extern const NetRole netRoleListen;
extern const NetRole netRoleDial;

// The role of the open link; nullptr before the first open.
inline const NetRole* netRole() { return netLinkState.role.load(); }

// Called by netTick once the role's tick has decided what the second does to
// the link and before it changes anything, with the link lock held (tests use
// it to run the receive thread into that gap). nullptr: none.
using NetTickHook = void (*)();
void netTickSetHook(NetTickHook hook);
void netTickHookCall();
