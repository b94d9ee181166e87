// What the system did to a link's socket: the datagrams it dropped for want
// of room, and the receive buffer it granted (see netSocket.h). The names
// without a link are the default link's (netDefaultLink.cpp).
#pragma once

#include <cstdint>

class NetLink;

// False where the platform cannot tell, or while the link has no socket.
bool netKernelDrops(const NetLink& link, uint32_t* drops);
bool netRecvBuffer(const NetLink& link, int* asked, int* granted);

bool netLinkKernelDrops(uint32_t* drops);
bool netLinkRecvBuffer(int* asked, int* granted);
