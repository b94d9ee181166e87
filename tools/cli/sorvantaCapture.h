// sorvanta-cli --capture FILE: every frame of the configuration link
// appended to a capture file as it passes.
#pragma once

#include <string>

#include "cfgDiag.h"

// Creates the capture (replacing FILE); prints why not and returns false.
bool sorvantaCaptureOpen(const std::string& file);
// The event call of the sink: appends frames, CRC failures, dropped bytes
// and late replies; a write that fails stops the capture and says so on
// stderr, the program goes on.
void sorvantaCaptureEvent(const CfgDiagEvent& e);
void sorvantaCaptureClose();
