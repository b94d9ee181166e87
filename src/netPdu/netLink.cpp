#include "netLink.h"

#include "netRecv.h"
#include "netRole.h"

void netTick(NetLink& link) {
    const NetRole* role = netRole(link);
    if (!role) return;
    NetLinkLock g(link.lock);
    role->tick(link);
}

void netClose(NetLink& link) {
    netLinkRelease(link);
    NetLink& s = link;
    NetLinkLock g(s.lock);
    s.recvRunning = 0;
    s.netLoggedIn = 0;
    s.linkTimeout = 0;
    // Fields of the other role are unused there; clearing them costs nothing.
    s.authDigest[0] = 0;
    s.authDigest[1] = 0;
    s.authDigestLife = 0;
    s.authExpired = false;
    s.loginTimer = 0;
    s.loginStep = 0;
}
