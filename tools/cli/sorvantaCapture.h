// sorvanta-cli --capture FILE: every frame of the configuration link
// appended to a capture file as it passes.
#pragma once

#include <string>

#include "cfgDiag.h"

// Installs the link's sink, which passes every event on to the sink
// installed before (the trace); the frames are held until the capture is
// created.
void sorvantaCaptureHold();
// Creates the capture (replacing FILE) with the frames held so far, once the
// port has opened, so a port that does not open leaves an earlier capture as
// it was; prints why not and returns false.
bool sorvantaCaptureCreate(const std::string& file);
// The event call of the sink: appends frames, CRC failures, dropped bytes
// and late replies; a write that fails stops the capture and says so on
// stderr, the program goes on.
void sorvantaCaptureEvent(const CfgDiagEvent& e);
