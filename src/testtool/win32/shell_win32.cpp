#include "shell_win32.h"

#include "controlPage_win32.h"
#include "diagWindow_win32.h"
#include "guiBasics_win32.h"
#include "resourceIds.h"
#include "settingsFile_win32.h"
#include "toolMenu_win32.h"

namespace {

HINSTANCE instance;
HWND mainWindow;
const ShellRole* role = &shellRoleListen;

INT_PTR CALLBACK aboutProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(dlg, LOWORD(wParam));
                return TRUE;
            }
            break;
    }
    return FALSE;
}

LRESULT CALLBACK mainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            // Nothing reads the property; the tool has always carried it.
            SetPropA(hwnd, "Quillorn__20190109_QK", reinterpret_cast<HANDLE>(1));
            mainWindow = hwnd;
            controlPageCreate(hwnd);
            role->mainWindowCreated(hwnd);
            toolMenuAdd(hwnd);
            return 0;
        case WM_ERASEBKGND: {
            // Maximised, the window is larger than its page: what the page
            // does not cover takes the page's own face, not a white band.
            HBRUSH face = controlPageBrushes().face;
            RECT rc;
            GetClientRect(hwnd, &rc);
            FillRect(reinterpret_cast<HDC>(wParam), &rc,
                     face ? face : GetSysColorBrush(COLOR_3DFACE));
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_TIMER:
            if (toolMenuTimer(hwnd, wParam)) return 0;
            break;
        case WM_SIZE:
            guiPageScrollUpdate(hwnd, controlPageWindow());
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
            if (guiPageScroll(hwnd, controlPageWindow(), msg, wParam)) return 0;
            break;
        case WM_DESTROY: {
            toolMenuRelease(hwnd);
            mainWindow = nullptr;
            // The inputs as the last Start left them, the place as it is now.
            ToolSettings s = settingsLoad(role->program);
            settingsTakePlace(hwnd, s);
            settingsSave(role->program, s);
            RemovePropA(hwnd, "Quillorn__20190109_QK");
            PostQuitMessage(0);
            return 0;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDM_ABOUT) {
                DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_ABOUT), hwnd, aboutProc, 0);
                return 0;
            }
            if (toolMenuCommand(hwnd, LOWORD(wParam))) return 0;
            break;
        case WM_SYSCOMMAND:
            if (role->sysCommand(hwnd, UINT(wParam & 0xFFF0))) return 0;
            if (toolMenuCommand(hwnd, UINT(wParam & 0xFFF0))) return 0;
            break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

HINSTANCE shellInstance() { return instance; }

const ShellRole& shellRole() { return *role; }

HWND shellCreateMainWindow(HINSTANCE inst, int showCommand, const ShellRole& r) {
    instance = inst;
    role = &r;
    HICON icon = LoadIconA(inst, MAKEINTRESOURCEA(IDI_PROGRAM));
    HWND hwnd = guiCreateMainWindow({inst, mainProc, IDS_APP_TITLE, IDS_WINDOW_CLASS, icon, icon,
                                     CW_USEDEFAULT, 0, guiScaled(958), guiScaled(649)});
    if (!hwnd) return nullptr;
    settingsPlaceWindow(hwnd, settingsLoad(r.program));
    // On a screen too small for the window at its scale, it is cut to the
    // work area and the page scrolls.
    guiPlaceMainWindow(hwnd, controlPageWindow());
    ShowWindow(hwnd, showCommand);
    UpdateWindow(hwnd);
    return hwnd;
}

void shellDispatch(HACCEL accelerators, MSG& msg) {
    // The diagnostics window is a dialog of its own: Tab and Esc work there.
    if (diagWindowDialogMessage(&msg)) return;
    // The tools' own keys (Ctrl+F) act from any control of the main window,
    // so they go to the main window itself rather than to the focus.
    static HACCEL tools = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDC_TOOL_ACCELERATORS));
    if (mainWindow && msg.hwnd && GetAncestor(msg.hwnd, GA_ROOT) == mainWindow &&
        TranslateAcceleratorA(mainWindow, tools, &msg))
        return;
    // No dialog keyboard handling for the page: Tab does not move focus.
    if (!TranslateAcceleratorA(msg.hwnd, accelerators, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int shellMessageLoop() {
    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDC_ACCELERATORS));
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) shellDispatch(accelerators, msg);
    return int(msg.wParam);
}
