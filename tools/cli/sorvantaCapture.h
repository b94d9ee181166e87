// sorvanta-cli --capture FILE: every frame of the configuration link
// appended to a capture file as it passes.
#pragma once

#include <string>

#include "cfgDiag.h"

// Creates the capture (replacing FILE) and installs the link's sink, which
// passes every event on to the sink installed before (the trace); prints why
// not and returns false.
bool sorvantaCaptureStart(const std::string& file);
// The event call of the sink: appends frames, CRC failures, dropped bytes
// and late replies; a write that fails stops the capture and says so on
// stderr, the program goes on.
void sorvantaCaptureEvent(const CfgDiagEvent& e);
