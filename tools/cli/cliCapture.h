// harlowen-cli --capture FILE: every frame of the link appended to a capture
// file as it passes.
#pragma once

#include <string>

#include "netDiag.h"

// Creates the capture (replacing FILE) and installs the link's sink, which
// passes every event on to the sink installed before (the trace); prints why
// not and returns false.
bool cliCaptureStart(const std::string& file);
// Puts the sink before back and closes the capture, once the link is closed.
void cliCaptureStop();
// The frame call of the sink: appends the frame; a write that fails stops
// the capture and says so on stderr, the program goes on.
void cliCaptureFrame(const NetDiagFrame& f);
