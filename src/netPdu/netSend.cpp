/*
 * Builds a frame in the caller's buffer, hands it to the hook if one is set and otherwise to the
 * link socket, then tells diagnostics.
 */
#include "netSend.h"

#include <atomic>

#include "netDiagLink.h"
#include "netFrame.h"
#include "netLinkState.h"
#include "netMessages.h"
#include "netSocket.h"

namespace {
std::atomic<NetSendHook> sendHook{nullptr};
}

void netSendSetHook(NetSendHook hook) { sendHook = hook; }

size_t netSendFrame(uint8_t* frame, uint8_t version, uint8_t type, const uint8_t* payload,
                    size_t len, NetAddr to) {
    size_t n = netFrameBuild(frame, version, type, payload, len);
    // Stamped before it leaves: the reader's reply may be told before this returns.
    const int64_t sentAt = netDiagOn() ? netDiagNow() : 0;
    NetSendHook hook = sendHook.load();
    if (hook)
        hook(frame, n, to);
    else
        netSocketSendTo(netLinkState.linkSocket.load(), frame, n, to);  // result not examined
    // Diagnostics may have come on after the stamp was skipped; sentAt is then 0 and the time is
    // taken now.
    if (netDiagOn()) netDiagTellOut(frame, n, to, sentAt ? sentAt : netDiagNow());
    return n;
}

void netSend(uint8_t version, uint8_t type, const uint8_t* payload, size_t len, NetAddr to) {
    uint8_t frame[NET_HEADER_LEN + NET_SMS_MAX_LEN];
    // A longer payload would overrun frame, so it is dropped and nothing is sent.
    if (len > NET_SMS_MAX_LEN) return;
    size_t n = netSendFrame(frame, version, type, payload, len, to);
    netSendDump(frame, n);
}
