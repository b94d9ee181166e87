/*
 * Answers dialogs during GUI tests, pumps messages for a limited time and saves window pictures. A
 * DialogWatch hooks the threads that exist when it is built. A dialog on the watching thread goes
 * through a queue and a timer to onDialog if that is set; other boxes are recorded and then
 * confirmed or held. The hook can run on several threads, so the lists of boxes are guarded by one
 * mutex, while the dialog queue and its timer belong to the watching thread.
 */
#include "guiSupport_win32.h"

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace {

// Hook procedures run on the thread that raises the dialog.
std::mutex watchLock;
DialogWatch* watch = nullptr;
// Atomic because hook procedures on other threads compare it without taking watchLock.
std::atomic<DWORD> watchThread{0};
std::vector<HHOOK> hooks;
std::vector<MessageBoxSeen> boxes;
std::vector<HWND> held;
std::vector<HWND> recorded;  // boxes recorded and still open
std::atomic<bool> holding{false};
// Dialogs of the watching thread waiting for onDialog.
std::deque<HWND> pendingDialogs;
// Dialogs handed to onDialog, so a dialog activated again is not handed twice.
std::vector<HWND> handedDialogs;
UINT_PTR dialogTimer = 0;

// True when a control under either id holds an icon; which icon it is does not matter here.
bool hasInfoIcon(HWND box) {
    // The icon control of a message box: id 20 on Windows, 1088 under Wine.
    for (int id : {20, 1088}) {
        HWND icon = GetDlgItem(box, id);
        if (icon && SendMessageA(icon, STM_GETICON, 0, 0)) return true;
    }
    return false;
}

void CALLBACK runDialogHandlers(HWND, UINT, UINT_PTR, DWORD) {
    // SetTimer repeats, so the timer is stopped before any handler runs. Clearing the id lets the
    // hook start a new timer for a dialog that a handler opens.
    KillTimer(nullptr, dialogTimer);
    dialogTimer = 0;
    while (!pendingDialogs.empty()) {
        HWND dlg = pendingDialogs.front();
        // Removed before the handler is called, since a nested message loop can enter this
        // function again and would hand out the same dialog twice.
        pendingDialogs.pop_front();
        if (IsWindow(dlg) && watch && watch->onDialog) watch->onDialog(dlg);
    }
}

LRESULT CALLBACK dialogHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND w = reinterpret_cast<HWND>(wParam);
        char cls[16] = {};
        GetClassNameA(w, cls, sizeof cls);
        // A modeless dialog (its owner left enabled, as the diagnostics
        // window) is part of the program, not a box to answer.
        HWND owner = GetWindow(w, GW_OWNER);
        // A modal dialog disables its owner. A dialog without an owner therefore also counts as
        // one to answer.
        const bool modeless = owner && IsWindowEnabled(owner);
        if (std::string(cls) == "#32770" && !modeless) {
            const bool caller = GetCurrentThreadId() == watchThread;
            if (caller && watch && watch->onDialog) {
                // Later, from inside the dialog's own loop, once it is shown;
                // once per dialog, though focus may come back to it.
                std::vector<HWND> alive;
                // Closed windows are dropped from the list, because Windows may give their handle
                // values to new dialogs.
                for (HWND h : handedDialogs)
                    if (IsWindow(h)) alive.push_back(h);
                handedDialogs.swap(alive);
                if (std::find(handedDialogs.begin(), handedDialogs.end(), w) ==
                    handedDialogs.end()) {
                    handedDialogs.push_back(w);
                    pendingDialogs.push_back(w);
                    // A timer without a window is dispatched by whatever loop the thread runs,
                    // here the dialog's own. One timer serves all the dialogs queued meanwhile.
                    if (!dialogTimer) dialogTimer = SetTimer(nullptr, 0, 50, runDialogHandlers);
                }
            } else {
                MessageBoxSeen seen{windowText(w), windowText(GetDlgItem(w, 0xFFFF)),
                                    hasInfoIcon(w), caller, GetWindow(w, GW_OWNER)};
                std::lock_guard<std::mutex> hold(watchLock);
                // A box is activated again when a box above it closes.
                std::vector<HWND> open;
                bool known = false;
                for (HWND h : recorded) {
                    if (!IsWindow(h)) continue;
                    open.push_back(h);
                    known = known || h == w;
                }
                recorded.swap(open);
                if (!known) {
                    recorded.push_back(w);
                    boxes.push_back(seen);
                    // A box on the watching thread is never held: its modal loop would keep the
                    // test from reaching the release.
                    if (holding.load() && !caller) {
                        held.push_back(w);
                    } else {
                        // Posted rather than sent, so the box finishes its activation and closes
                        // from its own message loop.
                        PostMessageA(w, WM_COMMAND, IDOK, 0);
                    }
                }
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::vector<DWORD> threadsOfThisProcess() {
    std::vector<DWORD> ids;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return ids;
    THREADENTRY32 t = {};
    t.dwSize = sizeof t;
    for (BOOL ok = Thread32First(snap, &t); ok; ok = Thread32Next(snap, &t)) {
        // The snapshot lists the threads of the whole system, so they are filtered by process id.
        if (t.th32OwnerProcessID == GetCurrentProcessId()) ids.push_back(t.th32ThreadID);
    }
    CloseHandle(snap);
    return ids;
}

void writeBmp(const std::string& path, HDC dc, HBITMAP bmp, int w, int h) {
    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof bi;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biCompression = BI_RGB;
    // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets (15
    // + 3) & ~3 = 16.
    const int stride = (w * 3 + 3) & ~3;
    std::vector<unsigned char> pixels(size_t(stride) * h);
    GetDIBits(dc, bmp, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi;
    fh.bfSize = DWORD(fh.bfOffBits + pixels.size());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&fh, sizeof fh, 1, f);
        std::fwrite(&bi, sizeof bi, 1, f);
        std::fwrite(pixels.data(), 1, pixels.size(), f);
        std::fclose(f);
    }
}

}  // namespace

DialogWatch::DialogWatch() {
    std::lock_guard<std::mutex> hold(watchLock);
    watch = this;
    watchThread = GetCurrentThreadId();
    boxes.clear();
    held.clear();
    recorded.clear();
    holding = false;
    // Threads started later are not hooked, so a watch has to be built after the threads whose
    // boxes it should see.
    for (DWORD id : threadsOfThisProcess()) {
        if (HHOOK h = SetWindowsHookExA(WH_CBT, dialogHook, nullptr, id)) hooks.push_back(h);
    }
}

DialogWatch::~DialogWatch() {
    // Held boxes are let go first, as their threads would otherwise stay blocked in them after the
    // watch is gone.
    releaseHeldBoxes();
    std::vector<HHOOK> mine;
    {
        std::lock_guard<std::mutex> hold(watchLock);
        mine.swap(hooks);
        watch = nullptr;
    }
    // Unhooking happens outside the lock, from a list taken under it.
    for (HHOOK h : mine) UnhookWindowsHookEx(h);
    if (dialogTimer) KillTimer(nullptr, dialogTimer);
    dialogTimer = 0;
    pendingDialogs.clear();
}

std::vector<MessageBoxSeen> DialogWatch::takeBoxes() {
    std::lock_guard<std::mutex> hold(watchLock);
    std::vector<MessageBoxSeen> out;
    out.swap(boxes);
    return out;
}

// Switching off affects new boxes only; those already held wait for releaseHeldBoxes().
void DialogWatch::holdBoxes(bool on) { holding = on; }

void DialogWatch::releaseHeldBoxes() {
    std::vector<HWND> release;
    {
        std::lock_guard<std::mutex> hold(watchLock);
        release.swap(held);
    }
    for (HWND w : release) PostMessageA(w, WM_COMMAND, IDOK, 0);
}

int DialogWatch::heldBoxes() {
    std::lock_guard<std::mutex> hold(watchLock);
    return int(held.size());
}

void guiPump(int ms, const GuiDispatch& dispatch) {
    const DWORD end = GetTickCount() + DWORD(ms);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A quit message is dropped, so the pump runs its full time and the test goes on.
            if (msg.message == WM_QUIT) continue;
            if (dispatch) {
                dispatch(msg);
            } else {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        Sleep(5);
    } while (LONG(GetTickCount() - end) < 0);
}

bool guiWaitUntil(const std::function<bool()>& done, int ms, const GuiDispatch& dispatch) {
    const DWORD end = GetTickCount() + DWORD(ms);
    // The condition is tested before the clock, so one that already holds succeeds even with no
    // time allowed.
    while (!done()) {
        if (LONG(GetTickCount() - end) >= 0) return false;
        guiPump(10, dispatch);
    }
    return true;
}

std::string windowText(HWND w) {
    char buf[512] = {};
    if (w) GetWindowTextA(w, buf, sizeof buf);
    return buf;
}

void guiScreenshot(HWND window, const char* name) {
    const char* dir = std::getenv("HARLOWEN_SHOT_DIR");
    if (!dir || !*dir) return;
    // The picture is copied from the screen, so a window lying above this one would appear in it.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    guiPump(300);  // Wine hands the pixels to the X server in the background
    RECT r;
    GetWindowRect(window, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // before writeBmp reads it.
    SelectObject(mem, old);
    writeBmp(std::string(dir) + "\\" + name + ".bmp", mem, bmp, w, h);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}
