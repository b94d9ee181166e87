// The link's events for the diagnostics sink (netDiag.h). Callers check
// netDiagOn() first, so with no sink nothing here runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netDiag.h"
#include "netFrame.h"

// Received datagram of n bytes with its fate; timeUs taken when it came in.
void netDiagTellIn(const uint8_t* d, size_t n, NetAddr from, NetVerdict verdict, int64_t timeUs);
// A sent frame, stamped timeUs before it left (the login password starred in
// the event's copy).
void netDiagTellOut(const uint8_t* frame, size_t n, NetAddr to, int64_t timeUs);

// On the receive thread, the answers a handler sends are held from Hold to
// Release, so the request's own event is told before them.
void netDiagHoldSends();
void netDiagReleaseSends();

// The verdict of a failed frame check.
NetVerdict netDiagCheckVerdict(NetFrameCheck check);
