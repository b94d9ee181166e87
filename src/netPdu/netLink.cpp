/*
 * Passes the one-second tick to the installed role and puts the login state back to idle on close.
 */
#include "netLink.h"

#include <atomic>

#include "netRecv.h"
#include "netRole.h"

namespace {
std::atomic<NetTickHook> tickHook{nullptr};
}

void netTickSetHook(NetTickHook hook) { tickHook = hook; }

void netTickHookCall() {
    NetTickHook hook = tickHook.load();
    if (hook) hook();
}

void netTick() {
    const NetRole* role = netRole();
    if (!role) return;
    NetLinkLock g(netLinkState.lock);
    role->tick();
}

void netClose() {
    // Must precede the lock: the receive thread takes it for each frame it dispatches, so joining
    // the thread while holding it could deadlock.
    netLinkRelease();
    NetLinkState& s = netLinkState;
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
