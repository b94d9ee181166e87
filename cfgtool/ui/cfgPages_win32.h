// The four page dialogs: the port page and the three reader configuration
// pages, each a modeless child dialog of the main window.
#pragma once

#include <windows.h>

// Sent to the current page by the frame thread after a too old reader's
// reply: closes the port if it is open.
constexpr UINT WM_CFG_CLOSE_PORT = WM_APP + 1;

// Creates the page of a reader kind (0: the port page) with a fresh state.
HWND cfgPageCreate(HWND main, int kind);
