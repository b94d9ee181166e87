// The link's basic values, below the socket seam: what the socket, the
// codecs, the link state and the simulated reader share.
#pragma once

#include <cstdint>

constexpr int NET_SUBSTATIONS = 34;
constexpr intptr_t NET_NO_SOCKET = -1;

// IPv4 address and port in host order.
struct NetAddr {
    uint32_t ip = 0;
    uint16_t port = 0;
};
