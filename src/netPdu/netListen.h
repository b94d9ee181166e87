// Listening role: the reader logs in to this tool, proves it knows the device
// password by answering a challenge, then reports tags.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netDiag.h"
#include "netLink.h"

// Binds the port on every local address and starts the receive thread.
// Name and password are cut to 31 bytes.
int netServerOpen(uint16_t port, const char* devName, const char* devPassword);

// Handlers of the receive thread; each returns the request's fate.
NetVerdict netCmdCPLoginAck(NetAddr from, const uint8_t* p, size_t len);
NetVerdict netCmdCPAuthAck(NetAddr from, const uint8_t* p, size_t len);
NetVerdict netCmdCPHeartBeatAck(NetAddr from, const uint8_t* p, size_t len);
// A frame of type whose payload is the one result byte.
void netCmdCPAck(NetAddr to, uint8_t type, uint8_t result);
