// harlowen-run-driver: moves a running test tool from outside its process
// for scripts/run when there is no one at the screen. Commands:
//   wait-window | start [A.B.C.D] | details | about | close DIALOG-CAPTION |
//   find TAG | trend ROW | log FILE | export FOLDER | diag | quit
// Each waits for its effect within a bound and exits 0, or prints why not
// and exits 1.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driverWindow_win32.h"
#include "resourceIds.h"
#include "tagCells.h"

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

// The modal dialog of that caption, once it shows (5 s bound).
HWND dialogOf(const char* caption) {
    HWND dlg = nullptr;
    driverWaitFor([&] { return (dlg = FindWindowA("#32770", caption)) != nullptr; }, 5000);
    return dlg;
}

int pressOk(HWND dlg) {
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    return driverWaitFor([&] { return !IsWindow(dlg); }, 5000)
               ? 0
               : tool.fail("the dialog stayed open");
}

int findTag(const char* tag) {
    PostMessageA(tool.mainWindow(), WM_SYSCOMMAND, IDM_FIND_TAG, 0);
    HWND dlg = dialogOf("查找标签");
    if (!dlg) return tool.fail("no find dialog");
    SetDlgItemTextA(dlg, IDC_FIND_TAG, tag);
    return pressOk(dlg);
}

int openTrend(int row) {
    // As a double-click on the row's first cell tells the page.
    const int id = cellId(TAG_COLUMNS * (row + 1));
    PostMessageA(tool.page(), WM_COMMAND, MAKEWPARAM(id, STN_DBLCLK),
                 reinterpret_cast<LPARAM>(GetDlgItem(tool.page(), id)));
    if (!driverWaitFor([] { return FindWindowA("HarlowenTagTrend", nullptr) != nullptr; }, 5000))
        return tool.fail("no trend window");
    return 0;
}

// The edit box somewhere inside control (itself, a child or a grandchild).
HWND editInside(HWND control) {
    if (!control) return nullptr;
    char cls[16] = {};
    GetClassNameA(control, cls, sizeof cls);
    if (lstrcmpiA(cls, "Edit") == 0) return control;
    HWND found = nullptr;
    EnumChildWindows(
        control,
        [](HWND w, LPARAM out) {
            char c[16] = {};
            GetClassNameA(w, c, sizeof c);
            if (lstrcmpiA(c, "Edit") != 0) return TRUE;
            *reinterpret_cast<HWND*>(out) = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The file name box of the save dialog that command opens, once it shows:
// edt1 in the old style, inside cmb13 in the Explorer style.
HWND saveBoxOf(UINT command, const char* caption, HWND* dlg) {
    PostMessageA(tool.mainWindow(), WM_SYSCOMMAND, command, 0);
    *dlg = dialogOf(caption);
    if (!*dlg) return nullptr;
    HWND box = editInside(GetDlgItem(*dlg, 0x480));
    return box ? box : editInside(GetDlgItem(*dlg, 0x47c));
}

int logTo(const char* file) {
    HWND dlg = nullptr;
    HWND box = saveBoxOf(IDM_EVENT_LOG, "记录事件到文件", &dlg);
    if (!box) return tool.fail(dlg ? "no file name box" : "no save dialog");
    SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file));
    return pressOk(dlg);
}

// Exports the tag list into folder under the name the dialog offers (a
// Chinese one), so a run can show that such names work.
int exportTo(const char* folder) {
    HWND dlg = nullptr;
    HWND box = saveBoxOf(IDM_EXPORT_TAGS, "导出标签列表", &dlg);
    if (!box) return tool.fail(dlg ? "no file name box" : "no save dialog");
    // The box gets its name once the dialog has set itself up; it belongs to
    // another process, so its text is asked for, not its caption.
    char offered[MAX_PATH] = {};
    if (!driverWaitFor(
            [&] {
                return SendMessageA(box, WM_GETTEXT, sizeof offered,
                                    reinterpret_cast<LPARAM>(offered)) > 0;
            },
            5000))
        return tool.fail("no file name offered");
    const std::string path = std::string(folder) + "\\" + offered;
    SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    return pressOk(dlg);
}

}  // namespace

int main(int argc, char** argv) {
    return tool.run(argc, argv,
                    "usage: wait-window | start [A.B.C.D] | details | about | close CAPTION | "
                    "find TAG | trend ROW | log FILE | export FOLDER | diag | quit",
                    [](const std::string& cmd, int argc, char** argv) {
                        if (cmd == "start") return start(argc > 2 ? argv[2] : nullptr);
                        if (cmd == "details") return details();
                        if (cmd == "about") return about();
                        if (cmd == "close" && argc > 2) return tool.closeDialog(argv[2]);
                        if (cmd == "find" && argc > 2) return findTag(argv[2]);
                        if (cmd == "trend" && argc > 2) return openTrend(std::atoi(argv[2]));
                        if (cmd == "log" && argc > 2) return logTo(argv[2]);
                        if (cmd == "export" && argc > 2) return exportTo(argv[2]);
                        if (cmd == "diag") return tool.openDiagnostics(IDM_DIAGNOSTICS);
                        return tool.fail("unknown command");
                    });
}
