// Places a dialog centred over the window it belongs to, kept inside the
// work area of that window's monitor, rather than where the system puts it.
#pragma once

#include <windows.h>

void guiCentreOver(HWND dialog, HWND owner);
