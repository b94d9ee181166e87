/*
 * Builds the operator's call and short-message payloads and sends them to the logged-in reader,
 * with the version and type codes the link's role supplies. Without a role or a login a command is
 * dropped silently.
 */
#include "netClock.h"
#include "netLink.h"
#include "netMessages.h"
#include "netRole.h"
#include "netSend.h"

// Flag, codes and address are read under the link lock, so a command never
// mixes a login's new reader version with the old address.
void netCmdLabelAlarm(NetLink& link, int substation, uint32_t tagId, int lightMode,
                      int alertLength) {
    const NetRole* role = netRole(link);
    if (!role) return;
    uint8_t payload[NET_CALL_LEN];
    netCallEncode(payload, substation, tagId, alertLength, lightMode);
    NetLinkLock g(link.lock);
    if (netLoggedIn(link) == 0) return;
    const NetCommandCodes codes = role->commandCodes(link);
    netSend(link, codes.version, codes.call, payload, sizeof payload,
            netAddrUnpack(link.peerAddr.load()));
}

void netCmdSms(NetLink& link, int substation, uint32_t tagId, int msgNo, const char* text) {
    const NetRole* role = netRole(link);
    if (!role || netLoggedIn(link) == 0 || !text) return;
    const NetLocalTime now = netClockNow();
    uint8_t payload[NET_SMS_MAX_LEN];
    const size_t len = netSmsEncode(payload, substation, tagId, msgNo, now, text);
    NetLinkLock g(link.lock);
    // The login is tested again because it can be lost between the first, unlocked test and taking
    // the lock; clock and encoding run in between without the lock.
    if (netLoggedIn(link) == 0) return;
    const NetCommandCodes codes = role->commandCodes(link);
    netSend(link, codes.version, codes.sms, payload, len, netAddrUnpack(link.peerAddr.load()));
}
