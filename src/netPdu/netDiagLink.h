// A link's events for its diagnostics observers (netDiag.h). Callers check
// netDiagOn(link) first, so with no observer nothing here runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netDiag.h"
#include "netFrame.h"
#include "netLinkState.h"

// Received datagram of n bytes with its fate; timeUs taken when it came in.
// Link lock held.
void netDiagTellIn(NetLink& link, const uint8_t* d, size_t n, NetAddr from, NetVerdict verdict,
                   int64_t timeUs);
// A sent frame, stamped timeUs before it left (the login password starred in
// the event's copy).
void netDiagTellOut(NetLink& link, const uint8_t* frame, size_t n, NetAddr to, int64_t timeUs);
// One event to the link's frame observers as it is.
void netDiagTellFrame(NetLink& link, const NetDiagFrame& f);

// On the receive thread, the answers a handler sends are held from Hold to
// Release, so the request's own event is told before them.
void netDiagHoldSends();
void netDiagReleaseSends(NetLink& link);

// The verdict of a failed frame check.
NetVerdict netDiagCheckVerdict(NetFrameCheck check);
