// A reader link as the front ends use it, in either role: netListen.h opens
// it listening, netDial.h dialing; the open installs the role that gives
// netTick its meaning. The names without a link are the default link's
// (netDefaultLink.h).
#pragma once

#include <cstdint>

#include "netDefaultLink.h"
#include "netLinkState.h"
#include "netSocket.h"  // netStartup

// What an open returns.
constexpr int NET_OPEN_OK = 0;
constexpr int NET_OPEN_FAILED = 1;
constexpr int NET_OPEN_PORT_IN_USE = 2;  // listening only

// Ends the link: its receive thread has ended and the socket it owns is
// closed when this returns.
void netClose(NetLink& link);
// The one-second housekeeping of the link's role.
void netTick(NetLink& link);

// A call to one tag; of substation, lightMode and alertLength only the low
// byte is sent. Nothing is sent while the reader is not logged in.
void netCmdLabelAlarm(NetLink& link, int substation, uint32_t tagId, int lightMode,
                      int alertLength);
// A numbered short message (text in the ANSI code page, cut to 110 bytes).
void netCmdSms(NetLink& link, int substation, uint32_t tagId, int msgNo, const char* text);
