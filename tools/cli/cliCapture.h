// harlowen-cli --capture FILE: every frame of the link appended to a capture
// file as it passes.
#pragma once

#include <string>

#include "netDiag.h"

// Creates the capture (replacing FILE); prints why not and returns false.
bool cliCaptureOpen(const std::string& file);
// The frame call of the sink: appends the frame; a write that fails stops
// the capture and says so on stderr, the program goes on.
void cliCaptureFrame(const NetDiagFrame& f);
void cliCaptureClose();
