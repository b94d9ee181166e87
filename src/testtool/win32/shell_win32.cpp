#include "shell_win32.h"

#include "controlPage_win32.h"
#include "resourceIds.h"
#include "settingsFile_win32.h"
#include "toolMenu_win32.h"

namespace {

HINSTANCE instance;
HWND mainWindow;
const ShellRole* role = &shellRoleListen;
char title[100];
char className[100];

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
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_TIMER:
            if (toolMenuTimer(hwnd, wParam)) return 0;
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

int shellScaled(int px96) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return MulDiv(px96, dpi, 96);
}

const ShellRole& shellRole() { return *role; }

HWND shellCreateMainWindow(HINSTANCE inst, int showCommand, const ShellRole& r) {
    instance = inst;
    role = &r;
    LoadStringA(inst, IDS_APP_TITLE, title, sizeof title);
    LoadStringA(inst, IDS_WINDOW_CLASS, className, sizeof className);

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = mainProc;
    wc.hInstance = inst;
    wc.hIcon = LoadIconA(inst, MAKEINTRESOURCEA(IDI_PROGRAM));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = className;
    RegisterClassExA(&wc);  // a failure shows as the window failing below

    HWND hwnd = CreateWindowExA(
        0, className, title,
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, CW_USEDEFAULT, 0,
        shellScaled(958), shellScaled(649), nullptr, nullptr, inst, nullptr);
    if (!hwnd) return nullptr;
    settingsPlaceWindow(hwnd, settingsLoad(r.program));
    ShowWindow(hwnd, showCommand);
    UpdateWindow(hwnd);
    return hwnd;
}

void shellDispatch(HACCEL accelerators, MSG& msg) {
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
