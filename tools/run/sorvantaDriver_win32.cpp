// sorvanta-run-driver: moves a running sorvanta-cfg from outside its process
// for scripts/run when there is no one at the screen. Commands:
//   wait-window | open COMn | eye | diag | close DIALOG-CAPTION | quit
// Each waits for its effect within a bound and exits 0, or prints why not
// and exits 1.
#include <windows.h>

#include <string>

#include "cfgResourceIds.h"
#include "driverWindow_win32.h"

namespace {

const DriverWindow tool("sorvanta-run-driver", "Sorvanta");

// Selects the port's entry in the list, opens it and waits for the page the
// reader's answer brings.
int open(const std::string& port) {
    // Entry texts are read as the list's text once selected: CB_GETLBTEXT
    // does not cross processes faithfully under Wine.
    HWND list = GetDlgItem(tool.page(), IDC_PORT_LIST);
    const int n = int(SendMessageA(list, CB_GETCOUNT, 0, 0));
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
        SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
        char entry[32] = {};
        SendMessageA(list, WM_GETTEXT, sizeof entry, LPARAM(entry));
        found = port == entry;
    }
    if (!found) return tool.fail("the port is not listed");
    tool.press(IDC_PORT_BUTTON);
    if (!driverWaitFor([] { return tool.page() && GetDlgItem(tool.page(), IDC_APPLY) != nullptr; },
                       10000)) {
        return tool.fail("no configuration page");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return tool.run(argc, argv,
                    "usage: wait-window | open COMn | eye | diag | close CAPTION | quit",
                    [](const std::string& cmd, int argc, char** argv) {
                        if (cmd == "open" && argc > 2) return open(argv[2]);
                        if (cmd == "diag") return tool.openDiagnostics(IDM_DIAGNOSTICS);
                        if (cmd == "close" && argc > 2) return tool.closeDialog(argv[2]);
                        if (cmd == "eye") {
                            tool.press(IDC_EYE);
                            return 0;
                        }
                        return tool.fail("unknown command");
                    });
}
