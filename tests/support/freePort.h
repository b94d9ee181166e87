// A port on loopback that nobody holds right now, for a test's program to
// listen on, so tests run side by side (ctest -j, other suites on the machine)
// without meeting on a fixed number. The kernel picks it; the probe binds the
// wildcard address, as the listening tools do.
#pragma once

#include <cstdint>
#include <string>

uint16_t freeUdpPort();
uint16_t freeTcpPort();
// freeUdpPort() as command-line text.
std::string freeUdpPortText();
// A loopback address, away from 127.0.0.1, on which nobody holds the reader's
// fixed UDP port 4099: where a test's simulated reader waits to be dialled.
std::string freeReaderAddress();
