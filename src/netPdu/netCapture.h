// A link frame as a capture holds it: an IPv4/UDP packet between the peer and
// the tool, with the addresses and ports it travelled with.
#pragma once

#include <cstdint>
#include <vector>

#include "netDiag.h"

// The tool's address toward a peer: 127.0.0.1 for a loopback peer, else the
// local address the route to the peer leaves from; 0 when there is no route.
// The last answer is kept, so a run of frames asks the system once.
uint32_t netCaptureToolIp(uint32_t peerIp);

// The frame's packet: from the peer to the tool at toolIp for a frame
// received, the other way for one sent.
std::vector<uint8_t> netCapturePacket(const NetDiagFrame& f, uint32_t toolIp);
