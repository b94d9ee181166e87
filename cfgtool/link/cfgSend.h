// Writing requests to the open port: each drops a cut-off reply still in the
// receive buffer, arms the reply wait and tells the frame before writing it.
#pragma once

#include <cstdint>

// Drops what follows the complete frames waiting in the receive buffer (a
// reply cut off mid-frame), so a new request's answer is never glued to it;
// the frames before it are still handled. Called before each request.
void cfgRxDropFragment();

// CFG_GET_INFO: the fixed ten bytes, written with one serialWrite. Arms the
// reply wait (cfgReplyWait.h).
void cfgSendRequest();
// CFG_SET around the payload, written with one serialWrite; arms the reply
// wait. A payload longer than 190 bytes (the send area) is not sent at all.
void cfgSendFrame(const uint8_t* payload, int length);
