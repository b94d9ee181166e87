// Sending one frame on a link's socket (or its send hook).
#pragma once

#include <cstddef>
#include <cstdint>

#include "netLinkState.h"

// Builds the frame in frame (room for len + 10 bytes) and sends it; returns
// its length. The caller makes the send dump.
size_t netSendFrame(NetLink& link, uint8_t* frame, uint8_t version, uint8_t type,
                    const uint8_t* payload, size_t len, NetAddr to);
// Build, send and dump for payloads up to a short message's size.
void netSend(NetLink& link, uint8_t version, uint8_t type, const uint8_t* payload, size_t len,
             NetAddr to);
