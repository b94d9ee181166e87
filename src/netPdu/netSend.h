// Sending one frame on the link socket.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netTypes.h"

// When set, every frame goes to the hook instead of the socket (tests capture
// the sends to addresses they must never reach).
using NetSendHook = void (*)(const uint8_t* frame, size_t len, NetAddr to);
void netSendSetHook(NetSendHook hook);

// Builds the frame in frame (room for len + 10 bytes) and sends it; returns
// its length. The caller makes the send dump.
size_t netSendFrame(uint8_t* frame, uint8_t version, uint8_t type, const uint8_t* payload,
                    size_t len, NetAddr to);
// Build, send and dump for payloads up to a short message's size.
void netSend(uint8_t version, uint8_t type, const uint8_t* payload, size_t len, NetAddr to);
