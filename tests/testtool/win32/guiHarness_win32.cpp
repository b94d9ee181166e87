/*
 * Creates the tool's real main window in the test process and drives it through window messages.
 * Clicks and ticks are sent and return once handled, while pump and waitUntil run queued messages
 * through shellDispatch with the accelerators. A static object points the settings at a temporary
 * folder, which keeps the user's own settings out of the tests.
 */
#include "guiHarness_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "controlPage_win32.h"
#include "resourceIds.h"
#include "shell_win32.h"
#include "tagCells.h"
#include "tagTable_win32.h"

namespace {

struct SettingsFolder {
    std::string path;
    SettingsFolder() {
        char temp[MAX_PATH] = {};
        GetTempPathA(sizeof temp, temp);
        // The process id keeps test programs that run at the same time out of each other's folder.
        path = std::string(temp) + "harlowen-gui-settings-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(path.c_str(), nullptr);
        SetEnvironmentVariableA("HARLOWEN_SETTINGS_DIR", path.c_str());
    }
    ~SettingsFolder() {
        // RemoveDirectoryA takes only an empty folder, so the files go first.
        guiForgetSettings();
        RemoveDirectoryA(path.c_str());
    }
};
// Set before any test runs, so programs started as processes inherit it.
SettingsFolder settingsFolder;

}  // namespace

std::string guiSettingsFile() {
    return settingsFolder.path + "\\" + GUI_SHELL_ROLE.program + ".ini";
}

// The results are ignored: a file that does not exist is already forgotten.
void guiForgetSettings() {
    DeleteFileA(guiSettingsFile().c_str());
    DeleteFileA((guiSettingsFile() + ".new").c_str());
}

Gui::Gui() {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    main_ = shellCreateMainWindow(inst, SW_SHOWNORMAL, GUI_SHELL_ROLE);
    accelerators_ = LoadAcceleratorsA(inst, MAKEINTRESOURCEA(IDC_ACCELERATORS));
    EXPECT_NE(main_, nullptr);
    EXPECT_NE(accelerators_, nullptr);
    pump(50);
}

Gui::~Gui() {
    // Stops a running session while its page still exists.
    if (controlPageWindow() && controlPageState().running) click(IDC_START);
    onDialog = nullptr;
    if (main_) DestroyWindow(main_);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is taken out but not dispatched; left in the queue, it would reach the loop of
        // the next Gui.
        if (msg.message != WM_QUIT) DispatchMessageA(&msg);
    }
}

HWND Gui::page() const { return controlPageWindow(); }

void Gui::setText(int id, const std::string& text) { SetDlgItemTextA(page(), id, text.c_str()); }

std::string Gui::text(int id) const { return windowText(GetDlgItem(page(), id)); }

bool Gui::enabled(int id) const { return IsWindowEnabled(GetDlgItem(page(), id)) != 0; }

void Gui::setChecked(int id, bool on) {
    CheckDlgButton(page(), id, on ? BST_CHECKED : BST_UNCHECKED);
}

// Goes straight to the page's handler: it works on a disabled button too and does not toggle a
// check box.
void Gui::click(int id) {
    SendMessageA(page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page(), id)));
}

void Gui::setAddress(int a, int b, int c, int d) {
    SendDlgItemMessageA(page(), IDC_READER_ADDRESS, IPM_SETADDRESS, 0, MAKEIPADDRESS(a, b, c, d));
}

void Gui::tick(int n) {
    // A real tick landing between counted ones would miscount them.
    KillTimer(page(), IDT_PAGE_TICK);
    for (int i = 0; i < n; ++i) SendMessageA(page(), WM_TIMER, IDT_PAGE_TICK, 0);
}

void Gui::pump(int ms) {
    guiPump(ms, [this](MSG& msg) { shellDispatch(accelerators_, msg); });
}

bool Gui::waitUntil(const std::function<bool()>& done, int ms) {
    return guiWaitUntil(done, ms, [this](MSG& msg) { shellDispatch(accelerators_, msg); });
}

// Row 0 is the first row below the headings: the cells are numbered row by row, and the first
// TAG_COLUMNS of them are skipped.
std::string Gui::cell(int row, int col) const {
    return windowText(GetDlgItem(page(), cellId(TAG_COLUMNS * (row + 1) + col)));
}

bool Gui::cellAlarm(int row, int col) const {
    return tagTableCellAlarm(TAG_COLUMNS * (row + 1) + col);
}

COLORREF Gui::cellColour(int row, int col) {
    HWND c = GetDlgItem(page(), cellId(TAG_COLUMNS * (row + 1) + col));
    // Repaints at once, so the pixel read below shows the present state.
    RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The window's own pixels: other windows on the display cannot cover them.
    HDC dc = GetDC(c);
    const COLORREF colour = GetPixel(dc, 2, 2);
    ReleaseDC(c, dc);
    return colour;
}
