// A tag's signal trend (locate): a window per tag, modeless, showing its RSSI
// and distance estimate for the last two minutes, sampled once a second from
// the registry, with the current, strongest and weakest values and the time it
// was last heard.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Opens the window of this tag, owned by owner, or brings its open one to
// the front. The window it is.
HWND trendWindowOpen(HWND owner, int32_t substation, uint32_t tagId);
// Open trend windows, and the one of a tag (null when none).
int trendWindowCount();
HWND trendWindowOf(int32_t substation, uint32_t tagId);
// What a window holds and shows beside its chart (tests).
int trendWindowSamples(HWND w);
// The lines of figures as drawn, joined by '\n'; "已离线" first while offline.
std::string trendWindowFigures(HWND w);
