#include "cfgShell_win32.h"

#include <commctrl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "cfgDiagView.h"
#include "cfgFrameThread.h"
#include "cfgLinkEvents.h"
#include "cfgLinkTexts.h"
#include "cfgLoginDialog_win32.h"
#include "cfgPages_win32.h"
#include "cfgProfileMenu_win32.h"
#include "cfgResourceIds.h"
#include "cfgShellRules.h"
#include "configRecord.h"
#include "diagWindow_win32.h"
#include "guiBasics_win32.h"
#include "serial.h"

namespace {

// User-interface thread only.
int shownKind = KIND_PORT_PAGE;  // kind of the page last created

constexpr const char* PROPERTY_NAME = "Sorvanta__20220905_QK";

// The link's events as the windows show them. The reply events come from the
// frame thread and block it only; the user-interface thread never waits for
// it, so a box left open cannot hold the windows up. noAnswer comes from the
// page's own timer, on the user-interface thread.
class GuiLinkEvents : public CfgLinkEvents {
  public:
    void deviceInfo(const DeviceInfo& info) override {
        SendMessageA(cfgShellMainWindow(), WM_DEVICE_INFO, 0, reinterpret_cast<LPARAM>(&info));
    }
    void setAcknowledged() override { hint(CFG_TEXT_SET_OK); }
    void readerTooOld() override {
        hint(CFG_TEXT_OLD_READER);
        // Then the page's port button, as a click would press it.
        if (HWND page = cfgShellCurrentPage()) SendMessageA(page, WM_CFG_CLOSE_PORT, 0, 0);
    }
    void noAnswer() override {
        if (HWND page = cfgShellCurrentPage()) SendMessageA(page, WM_CFG_NO_ANSWER, 0, 0);
    }

  private:
    // Modal box owned by the current page.
    static void hint(const char* text) {
        MessageBoxA(cfgShellCurrentPage(), text, CFG_CAPTION_HINT, MB_OK | MB_ICONINFORMATION);
    }
};

// One pair of worker threads per process, also when a test creates the main
// window more than once: two frame threads would take each other's frames.
void startWorkers() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Never destroyed: the frame thread may use it until the process ends.
        cfgSetLinkEvents(new GuiLinkEvents);
        std::thread(serialReadThread).detach();
        std::thread(cfgFrameThread).detach();
    });
}

void centre(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    SetWindowPos(hwnd, HWND_NOTOPMOST, cfgCentred(GetSystemMetrics(SM_CXSCREEN), w),
                 cfgCentred(GetSystemMetrics(SM_CYSCREEN), h), 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

void destroyCurrentPage() {
    HWND page = cfgShellTakeCurrentPage();
    if (page) DestroyWindow(page);
}

void createPage(HWND hwnd, int kind) {
    shownKind = kind;
    cfgPageCreate(hwnd, kind);
    // On a screen too small for the page at its scale, the window is cut to
    // the work area and the page scrolls.
    guiPlaceMainWindow(hwnd, cfgShellCurrentPage());
}

// Back to the window's own size. From minimised, a window that was maximised
// before comes back maximised: a second restore undoes that too.
void restoreNormalSize(HWND hwnd) {
    for (int i = 0; i < 2 && (IsIconic(hwnd) || IsZoomed(hwnd)); ++i) ShowWindow(hwnd, SW_RESTORE);
}

void onCreate(HWND hwnd) {
    INITCOMMONCONTROLSEX icc = {};
    icc.dwSize = sizeof icc;
    // The IP-address control's class needs ICC_INTERNET_CLASSES besides 0xFF.
    icc.dwICC = 0xFF | ICC_INTERNET_CLASSES;
    InitCommonControlsEx(&icc);
    startWorkers();
    SetPropA(hwnd, PROPERTY_NAME, reinterpret_cast<HANDLE>(1));
    HMENU system = GetSystemMenu(hwnd, FALSE);
    AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(system, MF_STRING, IDM_WAIT_LOGIN, CFG_TEXT_WAIT_LOGIN_ITEM);
    cfgProfileAddMenuItems(system);
    AppendMenuA(system, MF_STRING, IDM_DIAGNOSTICS, "通信诊断...");
    createPage(hwnd, KIND_PORT_PAGE);
}

void onDeviceInfo(HWND hwnd, const DeviceInfo& info) {
    cfgShellSetDeviceInfo(info);
    const int before = shownKind;
    const CfgReplyAction action = cfgReplyAction(shownKind, info.kind);
    if (cfgReplyResizes(action)) restoreNormalSize(hwnd);
    RECT r;
    GetWindowRect(hwnd, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    switch (action) {
        case CfgReplyAction::FreshPortPage:
            destroyCurrentPage();
            createPage(hwnd, KIND_PORT_PAGE);
            break;
        case CfgReplyAction::GrowToConfigPage: {
            const CfgPageEntry* e = cfgPageEntry(info.kind);
            destroyCurrentPage();
            SetWindowPos(hwnd, nullptr, r.left, r.top - guiScaled(e->movedUp), width,
                         height + guiScaled(e->addedHeight), SWP_NOZORDER | SWP_FRAMECHANGED);
            createPage(hwnd, e->kind);
            break;
        }
        case CfgReplyAction::ReinitPage:
            SendMessageA(cfgShellCurrentPage(), WM_INITDIALOG, 0, 0);
            break;
        case CfgReplyAction::SwapConfigPage: {
            // The first window's size and middle, grown again for the new kind.
            const CfgPageEntry* from = cfgPageEntry(uint32_t(before));
            const CfgPageEntry* to = cfgPageEntry(info.kind);
            destroyCurrentPage();
            SetWindowPos(hwnd, nullptr, r.left,
                         r.top + guiScaled(from->movedUp) - guiScaled(to->movedUp), width,
                         height - guiScaled(from->addedHeight) + guiScaled(to->addedHeight),
                         SWP_NOZORDER | SWP_FRAMECHANGED);
            createPage(hwnd, to->kind);
            break;
        }
        case CfgReplyAction::BackToPortPage:
            destroyCurrentPage();
            SetWindowPos(hwnd, nullptr, 0, 0, guiScaled(CFG_MAIN_WIDTH), guiScaled(CFG_MAIN_HEIGHT),
                         SWP_NOZORDER | SWP_NOMOVE | SWP_FRAMECHANGED);
            centre(hwnd);
            createPage(hwnd, KIND_PORT_PAGE);
            break;
        case CfgReplyAction::ShowPortClosed:
            SendMessageA(cfgShellCurrentPage(), WM_CFG_CLOSE_PORT, 0, 0);
            break;
    }
}

LRESULT CALLBACK mainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    cfgShellSetMainWindow(hwnd);
    switch (msg) {
        case WM_CREATE:
            onCreate(hwnd);
            return 0;
        case WM_DEVICE_INFO:
            onDeviceInfo(hwnd, *reinterpret_cast<const DeviceInfo*>(lParam));
            return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case IDM_WAIT_LOGIN:
                    cfgWaitLoginDialog(hwnd);
                    return 0;
                case IDM_SAVE_PROFILE:
                    cfgProfileSave(hwnd);
                    return 0;
                case IDM_LOAD_PROFILE:
                    cfgProfileLoad(hwnd);
                    return 0;
                case IDM_DIAGNOSTICS:
                    diagWindowOpen(cfgShellInstance(), hwnd, cfgDiagSource());
                    return 0;
            }
            break;
        case WM_INITMENUPOPUP:
            if (HIWORD(lParam)) cfgProfileUpdateMenu(GetSystemMenu(hwnd, FALSE));
            break;
        case WM_ERASEBKGND: {
            // Maximised, the window is larger than its page: what the page
            // does not cover takes the pages' face, not a white band.
            RECT rc;
            GetClientRect(hwnd, &rc);
            FillRect(reinterpret_cast<HDC>(wParam), &rc, GetSysColorBrush(COLOR_3DFACE));
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SIZE:
            guiPageScrollUpdate(hwnd, cfgShellCurrentPage());
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
            if (guiPageScroll(hwnd, cfgShellCurrentPage(), msg, wParam)) return 0;
            break;
        case WM_DESTROY:
            RemovePropA(hwnd, PROPERTY_NAME);
            cfgShellSetCurrentPage(nullptr);
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND cfgShellCreateMainWindow(HINSTANCE inst, int showCommand) {
    cfgShellSetInstance(inst);
    // The window's sizes are pixels at 96 DPI, grown to the screen's as the
    // pages are.
    HWND hwnd =
        guiCreateMainWindow({inst, mainProc, IDS_CFG_TITLE, IDS_CFG_CLASS,
                             LoadIconA(inst, MAKEINTRESOURCEA(IDI_CFG_LARGE)),
                             LoadIconA(inst, MAKEINTRESOURCEA(IDI_CFG_SMALL)), CFG_MAIN_X,
                             CFG_MAIN_Y, guiScaled(CFG_MAIN_WIDTH), guiScaled(CFG_MAIN_HEIGHT)});
    if (!hwnd) return nullptr;
    cfgShellSetMainWindow(hwnd);
    centre(hwnd);
    guiKeepInWorkArea(hwnd);
    ShowWindow(hwnd, showCommand);
    UpdateWindow(hwnd);
    return hwnd;
}

int cfgShellMessageLoop() {
    // No dialog navigation: Tab does not move between a page's controls.
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // The diagnostics window is a dialog of its own: Tab and Esc work there.
        if (diagWindowDialogMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return int(msg.wParam);
}
