/*
 * Loads and saves a tool's settings file and carries the main window's place between runs.
 * settingsPath builds the file name for both directions, but only saving creates the folder.
 * Loading falls back to empty settings at each failure, and saving reports failure by its return
 * value. settingsPlaceWindow and settingsTakePlace work on the window and the struct alone, so the
 * caller pairs them with a load or a save.
 */
#include "settingsFile_win32.h"

#include <shlobj.h>

#include <string>

#include "fileReplace.h"
#include "textCode.h"

namespace {

const char kOverride[] = "HARLOWEN_SETTINGS_DIR";

// The folder of the settings files, created when missing; empty when there is
// no place for them.
std::string settingsFolder(bool create) {
    char dir[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA(kOverride, dir, sizeof dir);
    // A value too long for the buffer returns the size it needs, so 300 characters give 301, above
    // 260, and the variable is ignored like an unset one.
    if (n > 0 && n < sizeof dir) {
        // The result is not checked: the folder usually exists already, and a real failure shows
        // when the file is written.
        if (create) CreateDirectoryA(dir, nullptr);
        return dir;
    }
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, dir) != S_OK) {
        n = GetEnvironmentVariableA("APPDATA", dir, sizeof dir);
        if (n == 0 || n >= sizeof dir) return std::string();
    }
    std::string folder = std::string(dir) + "\\harlowen-tools";
    if (create) CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

SettingsRect settingsRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

std::string settingsPath(const char* program, bool create) {
    const std::string folder = settingsFolder(create);
    return folder.empty() ? folder : folder + "\\" + program + ".ini";
}

}  // namespace

ToolSettings settingsLoad(const char* program) {
    const std::string path = settingsPath(program, false);
    if (path.empty()) return ToolSettings{};
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return ToolSettings{};
    // One byte more than a settings file may hold, so a longer one shows.
    std::string text(TOOL_SETTINGS_FILE_MAX + 1, '\0');
    DWORD got = 0;
    const bool read = ReadFile(f, &text[0], DWORD(text.size()), &got, nullptr) != 0;
    CloseHandle(f);
    if (!read) return ToolSettings{};
    // Cuts off the unused zeros. A 5000-byte file arrives as 4097 bytes, one above the limit,
    // which tells it from one that just fits.
    text.resize(got);
    return toolSettingsParse(text);
}

bool settingsSave(const char* program, const ToolSettings& s) {
    const std::string path = settingsPath(program, true);
    if (path.empty()) return false;
    std::string error;
    return fileReplace(textPath(path), toolSettingsFormat(s), &error);
}

void settingsPlaceWindow(HWND main, const ToolSettings& s) {
    if (!s.placed) return;
    RECT rc;
    GetWindowRect(main, &rc);
    // Only the corner is remembered, so the present size completes the rectangle: corner 100, 50
    // and a size of 958 by 649 give right 1058 and bottom 699.
    const SettingsRect window = {s.left, s.top, s.left + (rc.right - rc.left),
                                 s.top + (rc.bottom - rc.top)};
    // The origin can be negative when a monitor stands left of or above the primary one.
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const SettingsRect screen = {x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                 y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    if (!toolSettingsPlaceShown(window, screen)) return;
    SetWindowPos(main, nullptr, s.left, s.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void settingsTakePlace(HWND main, ToolSettings& s) {
    RECT rc;
    if (IsIconic(main) || IsZoomed(main)) {
        WINDOWPLACEMENT wp = {};
        wp.length = sizeof wp;
        // On failure s keeps the place it came with.
        if (!GetWindowPlacement(main, &wp)) return;
        rc = wp.rcNormalPosition;
        // Workspace coordinates unless a tool window; the next start places
        // the window in screen coordinates.
        MONITORINFO mi = {};
        mi.cbSize = sizeof mi;
        // With a 40-pixel taskbar at the top, a workspace top of 100 is 140 on the screen.
        // Unconverted, the window would come back 40 pixels higher after each minimised exit.
        if (!(GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) &&
            GetMonitorInfoA(MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST), &mi)) {
            const SettingsRect r = toolSettingsWorkspaceToScreen(
                settingsRect(rc), settingsRect(mi.rcMonitor), settingsRect(mi.rcWork));
            rc = {r.left, r.top, r.right, r.bottom};
        }
    } else if (!GetWindowRect(main, &rc)) {
        return;
    }
    s.placed = true;
    s.left = rc.left;
    s.top = rc.top;
}
