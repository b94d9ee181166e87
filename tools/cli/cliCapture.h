// harlowen-cli --capture FILE: every frame of the link appended to a capture
// file as it passes.
#pragma once

#include <string>

#include "netDiag.h"

// Installs the link's sink, which passes every event on to the sink
// installed before (the trace); the frames are held until the capture is
// created, so what the link's opening sends is not lost.
void cliCaptureHold();
// Creates the capture (replacing FILE) once the link is open, so a link that
// does not open leaves an earlier capture as it was; prints why not and
// returns false.
bool cliCaptureCreate(const std::string& file);
// Puts the sink before back and closes the capture, once the link is closed.
void cliCaptureStop();
// The frame call of the sink: appends the frame; a write that fails stops
// the capture and says so on stderr, the program goes on.
void cliCaptureFrame(const NetDiagFrame& f);
