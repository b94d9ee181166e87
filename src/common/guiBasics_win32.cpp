/*
 * Wraps Win32 calls for reading a dialog item's ANSI text, scaling a 96-DPI length, and
 * registering a window class and creating its window.
 */
#include "guiBasics_win32.h"

#include <cstring>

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
