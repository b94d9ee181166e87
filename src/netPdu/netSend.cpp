#include "netSend.h"

#include "netDiagLink.h"
#include "netFrame.h"
#include "netMessages.h"
#include "netSocket.h"

size_t netSendFrame(NetLink& link, uint8_t* frame, uint8_t version, uint8_t type,
                    const uint8_t* payload, size_t len, NetAddr to) {
    size_t n = netFrameBuild(frame, version, type, payload, len);
    // Stamped before it leaves: the reader's reply may be told before this returns.
    const bool diag = netDiagOn(link);
    const int64_t sentAt = diag ? netDiagNow() : 0;
    NetSendHook hook = link.sendHook.load();
    if (hook)
        hook(frame, n, to);
    else
        netSocketSendTo(link.linkSocket.load(), frame, n, to);  // result not examined
    if (netDiagOn(link)) netDiagTellOut(link, frame, n, to, diag ? sentAt : netDiagNow());
    return n;
}

void netSend(NetLink& link, uint8_t version, uint8_t type, const uint8_t* payload, size_t len,
             NetAddr to) {
    uint8_t frame[NET_HEADER_LEN + NET_SMS_MAX_LEN];
    if (len > NET_SMS_MAX_LEN) return;
    size_t n = netSendFrame(link, frame, version, type, payload, len, to);
    netSendDump(&link, frame, n);
}
