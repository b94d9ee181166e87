// Dialing role: this tool logs in to the reader at its port 4099 and keeps
// the link alive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netDiag.h"
#include "netLink.h"

constexpr uint16_t NET_READER_PORT = 4099;

// The credentials of the login request, each cut to 16 bytes; the defaults
// are "admin" and "602417". Change them only while the link is closed.
void netLoginSettingsSet(NetLink& link, const char* loginName, const char* loginPassword);

// Starts the receive thread and sends the first login request to
// readerIp:4099 (dotted decimal; a string that does not convert is not
// examined). NET_OPEN_OK, or NET_OPEN_FAILED when no socket could be made
// (nothing started then).
int netClientOpen(NetLink& link, const char* readerIp);

// One login request to the reader now.
void netCmdLogin(NetLink& link);
