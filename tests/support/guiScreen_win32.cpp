/*
 * Checks window placement by comparing rectangles in screen coordinates, and reports a misfit as
 * text holding both rectangles, so a failing test shows the numbers.
 */
#include "guiScreen_win32.h"

#include <cstdio>

namespace {

std::string describe(const char* what, const RECT& r) {
    char s[160];
    std::snprintf(s, sizeof s, "%s (%ld,%ld)-(%ld,%ld)", what, long(r.left), long(r.top),
                  long(r.right), long(r.bottom));
    return s;
}

RECT clientOnScreen(HWND w) {
    RECT c;
    GetClientRect(w, &c);
    // A RECT is laid out as two POINTs, so both corners are mapped in one call.
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&c), 2);
    return c;
}

// SB_BOTTOM and SB_TOP have the same values as SB_RIGHT and SB_LEFT, so one code serves both
// directions.
void scrollBoth(HWND main, int code) {
    SendMessageA(main, WM_HSCROLL, MAKEWPARAM(code, 0), 0);
    SendMessageA(main, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
}

}  // namespace

int guiScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

std::string guiOutsideWorkArea(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    MONITORINFO mi = {};
    mi.cbSize = sizeof mi;
    GetMonitorInfoA(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi);
    const RECT& a = mi.rcWork;
    // Touching an edge of the work area still counts as inside.
    if (r.left >= a.left && r.top >= a.top && r.right <= a.right && r.bottom <= a.bottom) return "";
    return describe("window", r) + " outside " + describe("work area", a);
}

std::string guiPageUnreachable(HWND main, HWND page) {
    std::string out;
    RECT p;
    scrollBoth(main, SB_BOTTOM);
    GetWindowRect(page, &p);
    RECT c = clientOnScreen(main);
    if (p.right > c.right || p.bottom > c.bottom)
        out += describe("scrolled to the end, page", p) + " beyond " + describe("client", c) + "; ";
    scrollBoth(main, SB_TOP);
    GetWindowRect(page, &p);
    // Both rectangles are read again, since scrolling moves the page and may change the client
    // area. The page is left scrolled to its start.
    c = clientOnScreen(main);
    if (p.left < c.left || p.top < c.top)
        out += describe("scrolled to the start, page", p) + " before " + describe("client", c);
    return out;
}

bool guiScrolls(HWND main) {
    return (GetWindowLongA(main, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0;
}
