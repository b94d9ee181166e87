#include "netKernelDrops.h"

#include "netLinkState.h"
#include "netSocket.h"

namespace {

NetSocket linkSocket() { return netLinkState.linkSocket.load(); }

}  // namespace

bool netLinkKernelDrops(uint32_t* drops) {
    const NetSocket s = linkSocket();
    return s != NET_NO_SOCKET && netSocketKernelDrops(s, drops);
}

bool netLinkRecvBuffer(int* asked, int* granted) {
    const NetSocket s = linkSocket();
    return s != NET_NO_SOCKET && netSocketRecvBuffer(s, asked, granted);
}
