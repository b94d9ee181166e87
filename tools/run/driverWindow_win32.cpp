/*
 * Drives another process's window by finding it through class and caption and sending it messages.
 * Windows are looked up afresh for each use, so no handle outlives a restart of the tool. Effects
 * are awaited by polling through driverWaitFor, and failures end in fail, whose 1 becomes the exit
 * code.
 */
#include "driverWindow_win32.h"

#include <cstdio>

bool driverWaitFor(const std::function<bool()>& done, DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    while (!done()) {
        // The signed difference stays right when the tick count wraps past 32 bits.
        if (LONG(GetTickCount() - end) >= 0) return false;
        Sleep(100);
    }
    return true;
}

HWND DriverWindow::mainWindow() const { return FindWindowA(mainClass_, nullptr); }

HWND DriverWindow::page() const {
    HWND m = mainWindow();
    // #32770 is the window class Windows gives dialogs.
    return m ? FindWindowExA(m, nullptr, "#32770", nullptr) : nullptr;
}

void DriverWindow::press(int id) const {
    HWND p = page();
    DWORD_PTR result;
    SendMessageTimeoutA(p, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(p, id)),
                        SMTO_NORMAL, 5000, &result);
}

int DriverWindow::closeDialog(const char* caption) const {
    HWND dlg = FindWindowA("#32770", caption);
    if (!dlg) return fail("no such dialog");
    // Posted rather than sent, so the driver does not block in the dialog's handler; the wait
    // below bounds it.
    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    return driverWaitFor([&] { return !IsWindow(dlg); }, 5000) ? 0 : fail("the dialog stayed open");
}

int DriverWindow::openDiagnostics(UINT command) const {
    PostMessageA(mainWindow(), WM_SYSCOMMAND, command, 0);
    if (!driverWaitFor([] { return FindWindowA("#32770", "通信诊断") != nullptr; }, 5000))
        return fail("no diagnostics window");
    return 0;
}

int DriverWindow::fail(const char* why) const {
    std::fprintf(stderr, "%s: %s\n", program_, why);
    return 1;
}

int DriverWindow::run(int argc, char** argv, const char* usage, const Commands& tool) const {
    if (argc < 2) return fail(usage);
    const std::string cmd = argv[1];
    if (cmd == "wait-window") {
        // Handled before the page check, since the page may not exist yet.
        return driverWaitFor([this] { return page() != nullptr; }, 20000) ? 0
                                                                          : fail("no tool window");
    }
    if (!page()) return fail("no tool window");
    if (cmd == "quit") {
        PostMessageA(mainWindow(), WM_CLOSE, 0, 0);
        return 0;
    }
    return tool(cmd, argc, argv);
}
