#include "guiHarness_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "controlPage_win32.h"
#include "resourceIds.h"
#include "shell_win32.h"
#include "tagCells.h"
#include "tagTable_win32.h"

namespace {

// The hook is per thread; one Gui at a time.
Gui* current = nullptr;
std::vector<MessageBoxSeen> boxes;
std::deque<HWND> pendingDialogs;
UINT_PTR dialogTimer = 0;

bool hasInfoIcon(HWND box) {
    // The icon control of a message box: id 20 on Windows, 1088 under Wine.
    for (int id : {20, 1088}) {
        HWND icon = GetDlgItem(box, id);
        if (icon && SendMessageA(icon, STM_GETICON, 0, 0)) return true;
    }
    return false;
}

void CALLBACK runDialogHandlers(HWND, UINT, UINT_PTR, DWORD) {
    KillTimer(nullptr, dialogTimer);
    dialogTimer = 0;
    while (!pendingDialogs.empty()) {
        HWND dlg = pendingDialogs.front();
        pendingDialogs.pop_front();
        if (IsWindow(dlg) && current && current->onDialog) current->onDialog(dlg);
    }
}

LRESULT CALLBACK dialogHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND w = reinterpret_cast<HWND>(wParam);
        char cls[16] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (std::string(cls) == "#32770" && current) {
            if (current->onDialog) {
                // Later, from inside the dialog's own loop, once it is shown.
                pendingDialogs.push_back(w);
                if (!dialogTimer) dialogTimer = SetTimer(nullptr, 0, 50, runDialogHandlers);
            } else {
                boxes.push_back({windowText(w), windowText(GetDlgItem(w, 0xFFFF)), hasInfoIcon(w)});
                PostMessageA(w, WM_COMMAND, IDOK, 0);
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::string shotDir() {
    const char* d = std::getenv("HARLOWEN_SHOT_DIR");
    return d ? d : "";
}

void writeBmp(const std::string& path, HDC dc, HBITMAP bmp, int w, int h) {
    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof bi;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biCompression = BI_RGB;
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

std::string windowText(HWND w) {
    char buf[512] = {};
    if (w) GetWindowTextA(w, buf, sizeof buf);
    return buf;
}

Gui::Gui() {
    current = this;
    boxes.clear();
    hook_ = SetWindowsHookExA(WH_CBT, dialogHook, nullptr, GetCurrentThreadId());
    HINSTANCE inst = GetModuleHandleA(nullptr);
    main_ = shellCreateMainWindow(inst, SW_SHOWNORMAL);
    accelerators_ = LoadAcceleratorsA(inst, MAKEINTRESOURCEA(IDC_ACCELERATORS));
    EXPECT_NE(main_, nullptr);
    EXPECT_NE(accelerators_, nullptr);
    pump(50);
}

Gui::~Gui() {
    if (controlPageWindow() && controlPageState().running) click(IDC_START);
    onDialog = nullptr;
    if (main_) DestroyWindow(main_);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT) DispatchMessageA(&msg);
    }
    UnhookWindowsHookEx(hook_);
    current = nullptr;
}

HWND Gui::page() const { return controlPageWindow(); }

void Gui::setText(int id, const std::string& text) { SetDlgItemTextA(page(), id, text.c_str()); }

std::string Gui::text(int id) const { return windowText(GetDlgItem(page(), id)); }

bool Gui::enabled(int id) const { return IsWindowEnabled(GetDlgItem(page(), id)) != 0; }

void Gui::setChecked(int id, bool on) {
    CheckDlgButton(page(), id, on ? BST_CHECKED : BST_UNCHECKED);
}

void Gui::click(int id) {
    SendMessageA(page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page(), id)));
}

void Gui::setAddress(int a, int b, int c, int d) {
    SendDlgItemMessageA(page(), IDC_READER_ADDRESS, IPM_SETADDRESS, 0, MAKEIPADDRESS(a, b, c, d));
}

void Gui::tick(int n) {
    for (int i = 0; i < n; ++i) SendMessageA(page(), WM_TIMER, IDT_PAGE_TICK, 0);
}

void Gui::pump(int ms) {
    const DWORD end = GetTickCount() + DWORD(ms);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT) shellDispatch(accelerators_, msg);
        }
        Sleep(5);
    } while (LONG(GetTickCount() - end) < 0);
}

bool Gui::waitUntil(const std::function<bool()>& done, int ms) {
    const DWORD end = GetTickCount() + DWORD(ms);
    while (!done()) {
        if (LONG(GetTickCount() - end) >= 0) return false;
        pump(10);
    }
    return true;
}

std::string Gui::cell(int row, int col) const {
    return windowText(GetDlgItem(page(), cellId(TAG_COLUMNS * (row + 1) + col)));
}

bool Gui::cellAlarm(int row, int col) const {
    return tagTableCellAlarm(TAG_COLUMNS * (row + 1) + col);
}

COLORREF Gui::cellColour(int row, int col) {
    HWND c = GetDlgItem(page(), cellId(TAG_COLUMNS * (row + 1) + col));
    RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The window's own pixels: other windows on the display cannot cover them.
    HDC dc = GetDC(c);
    const COLORREF colour = GetPixel(dc, 2, 2);
    ReleaseDC(c, dc);
    return colour;
}

std::vector<MessageBoxSeen> Gui::takeBoxes() {
    std::vector<MessageBoxSeen> out;
    out.swap(boxes);
    return out;
}

void Gui::screenshot(HWND window, const char* name) {
    const std::string dir = shotDir();
    if (dir.empty()) return;
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump(300);  // Wine hands the pixels to the X server in the background
    RECT r;
    GetWindowRect(window, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);
    writeBmp(dir + "\\" + name + ".bmp", mem, bmp, w, h);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}
