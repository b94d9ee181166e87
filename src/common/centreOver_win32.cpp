/*
 * Works out the dialog's top-left corner from both window rectangles, fits it to the work area and
 * moves it without resizing; with no owner or no rectangle it stays put.
 */
#include "centreOver_win32.h"

void guiCentreOver(HWND dialog, HWND owner) {
    RECT d, o;
    if (!owner || !GetWindowRect(dialog, &d) || !GetWindowRect(owner, &o)) return;
    const int w = d.right - d.left, h = d.bottom - d.top;
    int x = o.left + ((o.right - o.left) - w) / 2;
    int y = o.top + ((o.bottom - o.top) - h) / 2;
    // An owner partly off the screen must not take its dialog along.
    MONITORINFO mi = {};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &mi)) {
        const RECT& a = mi.rcWork;
        if (x + w > a.right) x = a.right - w;
        if (y + h > a.bottom) y = a.bottom - h;
        // Left and top are checked last, so an oversized dialog keeps its top-left corner visible:
        // 1000 wide in 0 to 800 gives -200, then 0.
        if (x < a.left) x = a.left;
        if (y < a.top) y = a.top;
    }
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
