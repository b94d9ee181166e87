/*
 * Answers both questions from a single read of the link's socket handle, and returns false without
 * asking the socket layer when there is none.
 */
#include "netKernelDrops.h"

#include "netLinkState.h"
#include "netSocket.h"

bool netKernelDrops(const NetLink& link, uint32_t* drops) {
    const NetSocket s = link.linkSocket.load();
    return s != NET_NO_SOCKET && netSocketKernelDrops(s, drops);
}

bool netRecvBuffer(const NetLink& link, int* asked, int* granted) {
    const NetSocket s = link.linkSocket.load();
    return s != NET_NO_SOCKET && netSocketRecvBuffer(s, asked, granted);
}
