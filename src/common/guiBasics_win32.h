// Window pieces both GUI programs use alike: an item's text, sizes at the
// screen's DPI, and the main window's class and creation.
#pragma once

#include <windows.h>

#include <string>

// At most maxBytes bytes of a dialog item's text.
std::string guiItemText(HWND dlg, int id, int maxBytes);

// A size in pixels at 96 DPI, at the screen's DPI: the programs are DPI-aware
// (their manifests say so), so fixed pixel sizes grow as the templates do.
int guiScaled(int px96);

struct GuiMainWindow {
    HINSTANCE instance;
    WNDPROC proc;
    UINT titleId;  // string table
    UINT classId;  // string table
    HICON icon;
    HICON smallIcon;
    int x, y, width, height;
};
// Loads the title and the class name, registers the class (arrow cursor,
// window colour, redrawn when resized) and creates the main window with its
// caption, system menu and minimise and maximise boxes, not yet shown. Null
// when the window cannot be created.
HWND guiCreateMainWindow(const GuiMainWindow& w);
