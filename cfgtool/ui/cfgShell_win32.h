// The main window of sorvanta-cfg: class, creation, page switching on a
// device-information reply, the worker threads and what the windows make of
// the link's events. What its pages read of it is cfgShellState_win32.h.
#pragma once

#include <windows.h>

#include "cfgShellState_win32.h"

// A device-information reply, sent by the frame thread to the main window;
// lParam points to the DeviceInfo, valid while the message is handled.
constexpr UINT WM_DEVICE_INFO = WM_USER + 1;

// Loads title and class name, registers the class, creates the main window
// centred on the screen and shows it. Null when the window cannot be created.
HWND cfgShellCreateMainWindow(HINSTANCE instance, int showCommand);
// The message loop until the quit message; its exit code.
int cfgShellMessageLoop();
