// Listening role: the reader logs in to this tool, proves it knows the device
// password by answering a challenge, then reports tags.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netDiag.h"
#include "netLink.h"

// Binds the port on every local address and starts the link's receive
// thread. Name and password are cut to 31 bytes.
int netServerOpen(NetLink& link, uint16_t port, const char* devName, const char* devPassword);

// A listening link with no socket or thread of its own: it answers on socket
// (a listener's, bound to localPort) and is fed through netRecvHandle.
void netListenAttach(NetLink& link, intptr_t socket, uint16_t localPort, const char* devName,
                     const char* devPassword);
