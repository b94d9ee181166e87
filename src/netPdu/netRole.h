// What the role file linked into a program (netListen.cpp or netDial.cpp)
// gives the shared link code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netFrame.h"
#include "netLinkState.h"

const NetRoleCodes& netRoleCodes();
// A frame that passed netFrameCheck, n bytes, from its sender.
void netRoleDispatch(NetAddr from, const uint8_t* frame, size_t n);

// Type codes and version byte of the operator's commands, read at each send.
struct NetCommandCodes {
    uint8_t version;
    uint8_t call;
    uint8_t sms;
};
NetCommandCodes netRoleCommandCodes();
