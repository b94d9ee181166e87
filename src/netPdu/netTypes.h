// The link's basic values, below the socket seam: what the socket, the
// codecs, the link state and the simulated reader share.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int NET_SUBSTATIONS = 34;
constexpr intptr_t NET_NO_SOCKET = -1;

// IPv4 address and port in host order.
struct NetAddr {
    uint32_t ip = 0;
    uint16_t port = 0;
};

// When set, every frame a link sends goes to the hook instead of the socket
// (tests and fuzzing capture the sends).
using NetSendHook = void (*)(const uint8_t* frame, size_t len, NetAddr to);
// Called by a link's tick once the role has decided what the second does to
// the link and before it changes anything, link lock held (tests run the
// receive thread into that gap).
using NetTickHook = void (*)();
