// What sorvanta-cfg's main window holds that its pages and dialogs read: the
// instance, the window, the page shown and the reply it shows. Kept apart
// from the main window's code, which includes the pages.
#pragma once

#include <windows.h>

#include "deviceInfo.h"

HINSTANCE cfgShellInstance();
void cfgShellSetInstance(HINSTANCE instance);
// Read by the frame thread too.
HWND cfgShellMainWindow();
void cfgShellSetMainWindow(HWND main);
// The page that was initialised last; the frame thread's boxes belong to it.
HWND cfgShellCurrentPage();
void cfgShellSetCurrentPage(HWND page);
// The page shown, which is then none.
HWND cfgShellTakeCurrentPage();
// The reply handed over with the last WM_DEVICE_INFO; the pages read it.
// User-interface thread only.
const DeviceInfo& cfgShellDeviceInfo();
void cfgShellSetDeviceInfo(const DeviceInfo& info);
