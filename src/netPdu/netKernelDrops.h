// What the system did to the default link's socket: the datagrams it dropped
// for want of room, and the receive buffer it granted (see netSocket.h).
#pragma once

#include <cstdint>

// False where the platform cannot tell, or while no link is open.
bool netLinkKernelDrops(uint32_t* drops);
bool netLinkRecvBuffer(int* asked, int* granted);
