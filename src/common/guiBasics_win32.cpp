#include "guiBasics_win32.h"

#include <cstring>

#include "screenPlace.h"

std::string guiItemText(HWND dlg, int id, int maxBytes) {
    // The extra byte holds the terminator the call writes; the resize below then cuts the string
    // to the text's real length.
    std::string text(size_t(maxBytes) + 1, '\0');
    GetDlgItemTextA(dlg, id, &text[0], maxBytes + 1);
    text.resize(std::strlen(text.c_str()));
    return text;
}

int guiScaled(int px96) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // MulDiv rounds to nearest: 15 pixels at 120 DPI give 19.
    return MulDiv(px96, dpi, 96);
}

HWND guiCreateMainWindow(const GuiMainWindow& w) {
    char title[100];
    char className[100];
    LoadStringA(w.instance, w.titleId, title, sizeof title);
    LoadStringA(w.instance, w.classId, className, sizeof className);

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = w.proc;
    wc.hInstance = w.instance;
    wc.hIcon = w.icon;
    wc.hIconSm = w.smallIcon;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = className;
    RegisterClassExA(&wc);  // a failure shows as the window failing below

    // Without WS_THICKFRAME the border cannot be dragged to a new size.
    return CreateWindowExA(
        0, className, title,
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, w.x, w.y,
        w.width, w.height, nullptr, nullptr, w.instance, nullptr);
}

void guiKeepInWorkArea(HWND window) {
    RECT r;
    if (!GetWindowRect(window, &r)) return;
    MONITORINFO mi = {};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfoA(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi)) return;
    const RECT& a = mi.rcWork;
    const ScreenRect was = {r.left, r.top, r.right, r.bottom};
    const ScreenRect p = screenPlaceWithin(was, {a.left, a.top, a.right, a.bottom});
    if (p == was) return;
    SetWindowPos(window, nullptr, p.left, p.top, p.right - p.left, p.bottom - p.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// The page under the scroll bars' positions.
void placePage(HWND main, HWND page) {
    const int x = GetScrollPos(main, SB_HORZ);
    const int y = GetScrollPos(main, SB_VERT);
    RECT r;
    GetWindowRect(page, &r);
    POINT at = {r.left, r.top};
    ScreenToClient(main, &at);
    if (at.x != -x || at.y != -y)
        SetWindowPos(page, nullptr, -x, -y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void guiPageScrollUpdate(HWND main, HWND page) {
    static bool busy = false;  // a bar shown or hidden resizes the client: no recursion
    if (!page || busy || IsIconic(main)) return;
    busy = true;
    RECT pr, c;
    GetWindowRect(page, &pr);
    GetClientRect(main, &c);
    const int pageW = pr.right - pr.left, pageH = pr.bottom - pr.top;
    // The client as it would be without bars, then the bars that it needs: a
    // bar narrows the client across, which may call for the other.
    const LONG style = GetWindowLongA(main, GWL_STYLE);
    const int barW = GetSystemMetrics(SM_CXVSCROLL), barH = GetSystemMetrics(SM_CYHSCROLL);
    const int fullW = c.right + (style & WS_VSCROLL ? barW : 0);
    const int fullH = c.bottom + (style & WS_HSCROLL ? barH : 0);
    bool across = pageW > fullW, down = pageH > fullH;
    across = across || (down && pageW > fullW - barW);
    down = down || (across && pageH > fullH - barH);
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMax = pageW - 1;
    si.nPage = UINT(across ? fullW - (down ? barW : 0) : pageW);
    SetScrollInfo(main, SB_HORZ, &si, TRUE);
    si.nMax = pageH - 1;
    si.nPage = UINT(down ? fullH - (across ? barH : 0) : pageH);
    SetScrollInfo(main, SB_VERT, &si, TRUE);
    placePage(main, page);
    busy = false;
}

void guiPlaceMainWindow(HWND main, HWND page) {
    guiKeepInWorkArea(main);
    if (!page) return;
    RECT pr, c, w;
    GetWindowRect(page, &pr);
    GetClientRect(main, &c);
    GetWindowRect(main, &w);
    // The client as it stands without bars of the window's own.
    const LONG style = GetWindowLongA(main, GWL_STYLE);
    if (style & WS_VSCROLL) c.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) c.bottom += GetSystemMetrics(SM_CYHSCROLL);
    int growX = 0, growY = 0;
    if (pr.bottom - pr.top > c.bottom && pr.right - pr.left <= c.right)
        growX = pr.right - pr.left + GetSystemMetrics(SM_CXVSCROLL) - c.right;
    if (pr.right - pr.left > c.right && pr.bottom - pr.top <= c.bottom)
        growY = pr.bottom - pr.top + GetSystemMetrics(SM_CYHSCROLL) - c.bottom;
    if (growX > 0 || growY > 0) {
        SetWindowPos(main, nullptr, 0, 0, w.right - w.left + (growX > 0 ? growX : 0),
                     w.bottom - w.top + (growY > 0 ? growY : 0),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        guiKeepInWorkArea(main);
    }
    guiPageScrollUpdate(main, page);
}

bool guiPageScroll(HWND main, HWND page, UINT msg, WPARAM wParam) {
    if (!page) return false;
    const int bar = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
    if (msg != WM_HSCROLL && msg != WM_VSCROLL && msg != WM_MOUSEWHEEL) return false;
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(main, bar, &si) || si.nMax < int(si.nPage)) return false;  // no bar
    const int line = guiScaled(20);
    int pos = si.nPos;
    if (msg == WM_MOUSEWHEEL) {
        pos -= GET_WHEEL_DELTA_WPARAM(wParam) * 3 * line / WHEEL_DELTA;
    } else {
        switch (LOWORD(wParam)) {
            case SB_LINEUP:
                pos -= line;
                break;
            case SB_LINEDOWN:
                pos += line;
                break;
            case SB_PAGEUP:
                pos -= int(si.nPage);
                break;
            case SB_PAGEDOWN:
                pos += int(si.nPage);
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                pos = si.nTrackPos;
                break;
            case SB_TOP:
                pos = si.nMin;
                break;
            case SB_BOTTOM:
                pos = si.nMax;
                break;
        }
    }
    SetScrollPos(main, bar, pos, TRUE);  // kept within the range by the bar
    placePage(main, page);
    return true;
}
