// The control page window (dialog 131) inside the main window.
#pragma once

#include <windows.h>

#include "pageLogic.h"

// Registers the IP address control class and creates the page as a modeless
// child at the top left of the main window's client area.
HWND controlPageCreate(HWND main);
HWND controlPageWindow();
const PageState& controlPageState();

struct PageBrushes {
    HBRUSH header;  // RGB(200, 200, 200)
    HBRUSH alarm;   // RGB(255, 0, 0)
    HBRUSH normal;  // RGB(255, 255, 255)
    HBRUSH face;    // RGB(240, 240, 240): texts and buttons
};
const PageBrushes& controlPageBrushes();
