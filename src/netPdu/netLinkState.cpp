/*
 * Puts a link back to its starting values, releases it on destruction and reads substation states
 * with a range check.
 */
#include "netLinkState.h"

#include <cstring>

#include "netRecv.h"

NetLink::~NetLink() { netLinkRelease(*this); }

// The socket handle is overwritten, not closed, so an owned socket must have been released before.
// Hooks and observers stay as they are.
void netLinkReset(NetLink& s) {
    NetLinkLock g(s.lock);
    s.role = nullptr;
    s.linkSocket = NET_NO_SOCKET;
    s.ownsSocket = true;
    s.peerAddr = 0;
    s.recvRunning = 0;
    s.netLoggedIn = 0;
    s.linkTimeout = 0;
    s.localPort = 0;
    s.loginTimer = 0;
    s.loginStep = 0;
    s.readerVersion = 0;
    std::strcpy(s.loginName, "admin");
    std::strcpy(s.loginPassword, "602417");
    std::memset(s.devName, 0, sizeof s.devName);
    std::memset(s.devPassword, 0, sizeof s.devPassword);
    s.authDigest[0] = 0;
    s.authDigest[1] = 0;
    s.authDigestLife = 0;
    s.authExpired = false;
    for (auto& b : s.substationState) b = 0;
}

uint8_t netSubstationState(const NetLink& link, int substation) {
    if (substation < 0 || substation >= NET_SUBSTATIONS) return 2;
    return link.substationState[substation].load(std::memory_order_relaxed);
}
