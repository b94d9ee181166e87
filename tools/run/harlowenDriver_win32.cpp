// harlowen-run-driver: moves a running test tool from outside its process
// for scripts/run when there is no one at the screen. Commands:
//   wait-window | start [A.B.C.D] | details | about | close DIALOG-CAPTION | quit
// Each waits for its effect within a bound and exits 0, or prints why not
// and exits 1.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>

#include "driverWindow_win32.h"
#include "resourceIds.h"

namespace {

const DriverWindow tool("harlowen-run-driver", "TESSARY");

std::string itemText(int id) {
    char buf[64] = {};
    GetDlgItemTextA(tool.page(), id, buf, sizeof buf);
    return buf;
}

int start(const char* address) {
    if (address) {
        unsigned a, b, c, d;
        if (std::sscanf(address, "%u.%u.%u.%u", &a, &b, &c, &d) != 4) {
            return tool.fail("bad address");
        }
        SendDlgItemMessageA(tool.page(), IDC_READER_ADDRESS, IPM_SETADDRESS, 0,
                            MAKEIPADDRESS(a, b, c, d));
    }
    tool.press(IDC_START);
    if (!driverWaitFor([] { return itemText(IDC_DEVICE_STATE) == "已连接"; }, 30000)) {
        return tool.fail("the reader did not log in");
    }
    if (!driverWaitFor([] { return itemText(IDC_TAG_TOTAL) != "0"; }, 15000)) {
        return tool.fail("no tags shown");
    }
    std::printf("running: %s tags\n", itemText(IDC_TAG_TOTAL).c_str());
    return 0;
}

int details() {
    PostMessageA(tool.page(), WM_COMMAND, MAKEWPARAM(IDC_DETAILS, BN_CLICKED), 0);
    HWND dlg = nullptr;
    if (!driverWaitFor([&] { return (dlg = FindWindowA("#32770", "分站详情")) != nullptr; },
                       5000)) {
        return tool.fail("no details dialog");
    }
    HWND list = FindWindowExA(dlg, nullptr, "SysListView32", nullptr);
    if (!driverWaitFor([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) > 0; }, 8000)) {
        return tool.fail("the details list stayed empty");
    }
    return 0;
}

int about() {
    PostMessageA(tool.mainWindow(), WM_COMMAND, IDM_ABOUT, 0);
    if (!driverWaitFor([] { return FindWindowA("#32770", "关于 Tessary") != nullptr; }, 5000)) {
        return tool.fail("no about box");
    }
    return 0;
}

int closeDialog(const char* caption) {
    HWND dlg = FindWindowA("#32770", caption);
    if (!dlg) return tool.fail("no such dialog");
    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    return driverWaitFor([&] { return !IsWindow(dlg); }, 5000)
               ? 0
               : tool.fail("the dialog stayed open");
}

}  // namespace

int main(int argc, char** argv) {
    return tool.run(argc, argv,
                    "usage: wait-window | start [A.B.C.D] | details | about | close CAPTION | quit",
                    [](const std::string& cmd, int argc, char** argv) {
                        if (cmd == "start") return start(argc > 2 ? argv[2] : nullptr);
                        if (cmd == "details") return details();
                        if (cmd == "about") return about();
                        if (cmd == "close" && argc > 2) return closeDialog(argv[2]);
                        return tool.fail("unknown command");
                    });
}
