// The main window of sorvanta-cfg: class, creation, page switching on a
// device-information reply, the worker threads and what the windows make of
// the link's events.
#pragma once

#include <windows.h>

#include "deviceInfo.h"

// A device-information reply, sent by the frame thread to the main window;
// lParam points to the DeviceInfo, valid while the message is handled.
constexpr UINT WM_DEVICE_INFO = WM_USER + 1;

// Loads title and class name, registers the class, creates the main window
// centred on the screen and shows it. Null when the window cannot be created.
HWND cfgShellCreateMainWindow(HINSTANCE instance, int showCommand);
// The message loop until the quit message; its exit code.
int cfgShellMessageLoop();

HINSTANCE cfgShellInstance();
HWND cfgShellMainWindow();
// The page that was initialised last; the frame thread's boxes belong to it.
HWND cfgShellCurrentPage();
void cfgShellSetCurrentPage(HWND page);
// The reply handed over with the last WM_DEVICE_INFO; the pages read it.
const DeviceInfo& cfgShellDeviceInfo();
