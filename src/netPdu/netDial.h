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
void netLoginSettingsSet(const char* loginName, const char* loginPassword);

// Starts the receive thread and sends the first login request to
// readerIp:4099 (dotted decimal; a string that does not convert is not
// examined). NET_OPEN_OK, or NET_OPEN_FAILED when no socket could be made
// (nothing started then).
int netClientOpen(const char* readerIp);

void netCmdLogin();
// Only while logged in.
void netCmdHeartBeat();
void netCmdLinkAck(NetAddr to);

// Handlers of the receive thread; each returns the frame's fate.
NetVerdict netLoginAckHandle(NetAddr from, uint8_t version, const uint8_t* p, size_t len);
NetVerdict netHeartBeatAckHandle(NetAddr from, const uint8_t* p, size_t len);
NetVerdict netLinkReqHandle(NetAddr from, const uint8_t* p, size_t len);
