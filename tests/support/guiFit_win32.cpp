#include "guiFit_win32.h"

#include <commctrl.h>

#include <cstdio>

namespace {

INT_PTR CALLBACK quietProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

std::string className(HWND w) {
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    return cls;
}

std::string textOf(HWND w) {
    char text[512] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

// The room a control leaves its text, and how it draws it; false for a
// control that shows no fixed text of its own.
bool textRoom(HWND c, RECT* room, UINT* format) {
    const std::string cls = className(c);
    const LONG style = GetWindowLongA(c, GWL_STYLE);
    RECT r;
    GetClientRect(c, &r);
    UINT f = DT_EXPANDTABS;
    if (lstrcmpiA(cls.c_str(), "Static") == 0) {
        const LONG kind = style & SS_TYPEMASK;
        if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT && kind != SS_LEFTNOWORDWRAP &&
            kind != SS_SIMPLE)
            return false;
        if (style & SS_NOPREFIX) f |= DT_NOPREFIX;
        // Only plain left, centred and right statics wrap; the others are one line.
        const bool wraps =
            (kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT) && !(style & SS_CENTERIMAGE);
        f |= wraps ? DT_WORDBREAK : DT_SINGLELINE;
    } else if (lstrcmpiA(cls.c_str(), "Button") == 0) {
        const LONG kind = style & BS_TYPEMASK;
        const int edge = GetSystemMetrics(SM_CXEDGE);
        const bool multi = (style & BS_MULTILINE) != 0;
        f |= multi ? DT_WORDBREAK : DT_SINGLELINE;
        switch (kind) {
            case BS_PUSHBUTTON:
            case BS_DEFPUSHBUTTON:
                // Frame and focus rectangle on each side.
                InflateRect(&r, -2 * edge, -2 * edge);
                break;
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX:
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON:
            case BS_3STATE:
            case BS_AUTO3STATE:
                // The box, then a gap before the text.
                r.left += GetSystemMetrics(SM_CXMENUCHECK) + edge;
                break;
            case BS_GROUPBOX:
                // The caption sits on the frame, inset from both ends.
                InflateRect(&r, -4 * edge, 0);
                f = DT_SINGLELINE | DT_EXPANDTABS;
                break;
            default:
                return false;
        }
    } else {
        return false;
    }
    *room = r;
    *format = f;
    return true;
}

}  // namespace

std::vector<TextMisfit> guiTemplateMisfits(HINSTANCE instance, int templateId) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, 0xFF | ICC_INTERNET_CLASSES};
    InitCommonControlsEx(&icc);
    // Child pages need a parent; it stays hidden, like the popups.
    HWND owner = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 800, 800, nullptr, nullptr,
                                 instance, nullptr);
    HWND dlg = CreateDialogParamA(instance, MAKEINTRESOURCEA(templateId), owner, quietProc, 0);
    std::vector<TextMisfit> out;
    if (!dlg) {
        out.push_back({templateId, "(template does not load)", 0, 0, 0, 0});
        DestroyWindow(owner);
        return out;
    }
    HDC dc = GetDC(dlg);
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const std::string text = textOf(c);
        RECT room;
        UINT format;
        if (text.empty() || !textRoom(c, &room, &format)) continue;
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0));
        HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
        const int haveW = room.right - room.left;
        const int haveH = room.bottom - room.top;
        const UINT prefix = format & DT_NOPREFIX;
        RECT line = {0, 0, 0, 0};
        DrawTextA(dc, text.c_str(), -1, &line,
                  DT_SINGLELINE | DT_EXPANDTABS | prefix | DT_CALCRECT);
        RECT wrapped = {0, 0, haveW, 0};
        DrawTextA(dc, text.c_str(), -1, &wrapped, format | DT_CALCRECT);
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        const int lineHeight = tm.tmHeight > 0 ? int(tm.tmHeight) : 1;
        const bool single = (format & DT_SINGLELINE) != 0;
        const int lines = single ? 1 : (wrapped.bottom - wrapped.top + lineHeight - 1) / lineHeight;
        // A one-line control shows its line however tall it is; a wrapping
        // one shows the lines its height holds.
        const int roomLines = single ? 1 : haveH / lineHeight;
        const bool fits = single ? line.right - line.left <= haveW
                                 : wrapped.right - wrapped.left <= haveW && lines <= roomLines;
        if (!fits)
            out.push_back(
                {GetDlgCtrlID(c), text, int(line.right - line.left), haveW, lines, roomLines});
    }
    ReleaseDC(dlg, dc);
    DestroyWindow(dlg);
    DestroyWindow(owner);
    return out;
}

namespace {

// Control texts are in the ANSI code page; test output is UTF-8.
std::string utf8(const std::string& ansi) {
    wchar_t wide[512];
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide, 512);
    char out[1536];
    if (n <= 0 || WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, sizeof out, nullptr, nullptr) <= 0)
        return ansi;
    return out;
}

}  // namespace

std::string guiDescribe(const std::vector<TextMisfit>& misfits) {
    std::string s;
    for (const TextMisfit& m : misfits) {
        char line[640];
        std::snprintf(line, sizeof line,
                      "  control %d \"%s\": one line is %d px, the control %d px across; "
                      "takes %d line(s), room for %d\n",
                      m.id, utf8(m.text).c_str(), m.lineWidth, m.haveWidth, m.lines, m.roomLines);
        s += line;
    }
    return s;
}
