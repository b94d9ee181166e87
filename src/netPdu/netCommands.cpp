#include "netClock.h"
#include "netLink.h"
#include "netMessages.h"
#include "netRole.h"
#include "netSend.h"

void netCmdLabelAlarm(int substation, uint32_t tagId, int lightMode, int alertLength) {
    if (netLoggedIn() == 0) return;
    uint8_t payload[NET_CALL_LEN];
    netCallEncode(payload, substation, tagId, alertLength, lightMode);
    NetCommandCodes codes = netRoleCommandCodes();
    netSend(codes.version, codes.call, payload, sizeof payload,
            netAddrUnpack(netLinkState.peerAddr.load()));
}

void netCmdSms(int substation, uint32_t tagId, int msgNo, const char* text) {
    if (netLoggedIn() == 0) return;
    NetLocalTime now = netClockNow();
    if (!text) return;
    uint8_t payload[NET_SMS_MAX_LEN];
    size_t len = netSmsEncode(payload, substation, tagId, msgNo, now, text);
    NetCommandCodes codes = netRoleCommandCodes();
    netSend(codes.version, codes.sms, payload, len, netAddrUnpack(netLinkState.peerAddr.load()));
}
