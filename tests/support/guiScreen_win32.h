// Whether a window keeps to the screen at the screen's scale: within the
// work area of its monitor, and its page reachable by scrolling when the
// window had to be cut.
#pragma once

#include <windows.h>

#include <string>

// The screen's dots per inch (96 is 100 %).
int guiScreenDpi();

// "" when the window lies within the work area of the monitor nearest to
// it, else what sticks out.
std::string guiOutsideWorkArea(HWND window);

// Scrolls main's page to its far corner and back as the scroll bars do
// (SB_BOTTOM, SB_TOP); "" when each corner of the page then lies in main's
// client area, else which does not.
std::string guiPageUnreachable(HWND main, HWND page);

// True when main shows a scroll bar.
bool guiScrolls(HWND main);
