// sorvanta-run-driver: moves a running sorvanta-cfg from outside its process
// for scripts/run when there is no one at the screen. Commands:
//   wait-window | open COMn | eye | quit
// Each waits for its effect within a bound and exits 0, or prints why not
// and exits 1.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "cfgResourceIds.h"

namespace {

bool waitFor(const std::function<bool()>& done, DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    while (!done()) {
        if (LONG(GetTickCount() - end) >= 0) return false;
        Sleep(100);
    }
    return true;
}

HWND mainWindow() { return FindWindowA("Sorvanta", nullptr); }

HWND page() {
    HWND main = mainWindow();
    return main ? FindWindowExA(main, nullptr, "#32770", nullptr) : nullptr;
}

int fail(const char* why) {
    std::fprintf(stderr, "sorvanta-run-driver: %s\n", why);
    return 1;
}

void press(int id) {
    DWORD_PTR result;
    SendMessageTimeoutA(page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        LPARAM(GetDlgItem(page(), id)), SMTO_NORMAL, 5000, &result);
}

// Selects the port's entry in the list, opens it and waits for the page the
// reader's answer brings.
int open(const std::string& port) {
    // Entry texts are read as the list's text once selected: CB_GETLBTEXT
    // does not cross processes faithfully under Wine.
    HWND list = GetDlgItem(page(), IDC_PORT_LIST);
    const int n = int(SendMessageA(list, CB_GETCOUNT, 0, 0));
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
        SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
        char entry[32] = {};
        SendMessageA(list, WM_GETTEXT, sizeof entry, LPARAM(entry));
        found = port == entry;
    }
    if (!found) return fail("the port is not listed");
    press(IDC_PORT_BUTTON);
    if (!waitFor([] { return page() && GetDlgItem(page(), IDC_APPLY) != nullptr; }, 10000)) {
        return fail("no configuration page");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return fail("usage: wait-window | open COMn | eye | quit");
    const std::string cmd = argv[1];
    if (cmd == "wait-window") {
        return waitFor([] { return page() != nullptr; }, 20000) ? 0 : fail("no tool window");
    }
    if (!page()) return fail("no tool window");
    if (cmd == "open" && argc > 2) return open(argv[2]);
    if (cmd == "eye") {
        press(IDC_EYE);
        return 0;
    }
    if (cmd == "quit") {
        PostMessageA(mainWindow(), WM_CLOSE, 0, 0);
        return 0;
    }
    return fail("unknown command");
}
