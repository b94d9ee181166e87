// Window pieces both GUI programs use alike: an item's text, sizes at the
// screen's DPI, the main window's class and creation, and keeping windows on
// a screen that may be too small for them at its scale.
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

// Moves a top-level window into the work area of the monitor nearest to it,
// cut to that area's size where it is larger (screenPlaceWithin).
void guiKeepInWorkArea(HWND window);

// A main window whose client area may be smaller than the page it holds (a
// small screen at a large scale): scroll bars then move the page under it.
// guiPageScrollUpdate after every change of the window's size; guiPageScroll
// takes WM_HSCROLL, WM_VSCROLL and WM_MOUSEWHEEL, true when it used them.
void guiPageScrollUpdate(HWND main, HWND page);

// guiKeepInWorkArea for a main window holding page, then room for the one
// scroll bar it needs beside the page where the work area has it (so that the
// bar does not call for the other), then the bars.
void guiPlaceMainWindow(HWND main, HWND page);
bool guiPageScroll(HWND main, HWND page, UINT msg, WPARAM wParam);
