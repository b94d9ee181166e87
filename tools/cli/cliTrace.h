// harlowen-cli --trace: each datagram's fate and each trace text of the link
// as one line on stderr, as text or as a JSON object.
#pragma once

#include <cstdint>
#include <string>

#include "netDiag.h"

// Lines without their newline. utcOffsetMinutes places the event's UTC time
// in local time.
std::string cliTraceFrameText(const NetDiagFrame& f, int utcOffsetMinutes);
std::string cliTraceFrameJson(const NetDiagFrame& f, int utcOffsetMinutes);
std::string cliTraceTextLine(int64_t timeUs, const char* text, int utcOffsetMinutes, bool json);

// Installs the sink that writes the lines to stderr, one write per line so
// the receive thread's lines never mix with another's.
void cliTraceInstall(bool json);
