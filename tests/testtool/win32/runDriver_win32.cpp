// harlowen-run-driver: moves a running test tool from outside its process
// for scripts/run when there is no one at the screen. Commands:
//   wait-window | start [A.B.C.D] | details | about | close DIALOG-CAPTION | quit
// Each waits for its effect within a bound and exits 0, or prints why not
// and exits 1.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "resourceIds.h"

namespace {

// The condition is tried before the clock, so an effect that is already there returns at once.
bool waitFor(const std::function<bool()>& done, DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    while (!done()) {
        // The signed difference stays right when the tick count wraps: with end at 5 and the clock
        // still at 0xFFFFFFF0 it is -21, so the wait goes on.
        if (LONG(GetTickCount() - end) >= 0) return false;
        Sleep(100);
    }
    return true;
}

HWND mainWindow() { return FindWindowA("TESSARY", nullptr); }

HWND page() {
    HWND main = mainWindow();
    // Without a main window the search must not run: a null parent means the desktop, and any
    // program's dialog could be found.
    return main ? FindWindowExA(main, nullptr, "#32770", nullptr) : nullptr;
}

std::string itemText(int id) {
    // Zeroed, so a missing page or control reads as an empty text; longer texts are cut to 63
    // bytes.
    char buf[64] = {};
    GetDlgItemTextA(page(), id, buf, sizeof buf);
    return buf;
}

// Returns the exit code, so callers can report and leave in one statement.
int fail(const char* why) {
    std::fprintf(stderr, "harlowen-run-driver: %s\n", why);
    return 1;
}

int start(const char* address) {
    if (address) {
        unsigned a, b, c, d;
        if (std::sscanf(address, "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return fail("bad address");
        // The four numbers travel packed in the message itself, not behind a pointer, so the
        // message works across processes.
        SendDlgItemMessageA(page(), IDC_READER_ADDRESS, IPM_SETADDRESS, 0,
                            MAKEIPADDRESS(a, b, c, d));
    }
    DWORD_PTR result;
    // The limit of 5 seconds keeps a busy tool from blocking the driver. The outcome is not read
    // here; the waits below decide.
    SendMessageTimeoutA(page(), WM_COMMAND, MAKEWPARAM(IDC_START, BN_CLICKED),
                        LPARAM(GetDlgItem(page(), IDC_START)), SMTO_NORMAL, 5000, &result);
    if (!waitFor([] { return itemText(IDC_DEVICE_STATE) == "已连接"; }, 30000)) {
        return fail("the reader did not log in");
    }
    if (!waitFor([] { return itemText(IDC_TAG_TOTAL) != "0"; }, 15000)) {
        return fail("no tags shown");
    }
    std::printf("running: %s tags\n", itemText(IDC_TAG_TOTAL).c_str());
    return 0;
}

int details() {
    // Posted, because a send would not return while a modal dialog is open.
    PostMessageA(page(), WM_COMMAND, MAKEWPARAM(IDC_DETAILS, BN_CLICKED), 0);
    HWND dlg = nullptr;
    // The lambda stores the handle it finds in dlg, which the list search below needs.
    if (!waitFor([&] { return (dlg = FindWindowA("#32770", "分站详情")) != nullptr; }, 5000)) {
        return fail("no details dialog");
    }
    HWND list = FindWindowExA(dlg, nullptr, "SysListView32", nullptr);
    // Rows may arrive after the dialog opens, so an empty list is given 8 more seconds.
    if (!waitFor([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) > 0; }, 8000)) {
        return fail("the details list stayed empty");
    }
    return 0;
}

int about() {
    PostMessageA(mainWindow(), WM_COMMAND, IDM_ABOUT, 0);
    if (!waitFor([] { return FindWindowA("#32770", "关于 Tessary") != nullptr; }, 5000)) {
        return fail("no about box");
    }
    return 0;
}

int closeDialog(const char* caption) {
    HWND dlg = FindWindowA("#32770", caption);
    if (!dlg) return fail("no such dialog");
    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    // Success means that the window is gone, not merely that the request was posted.
    return waitFor([&] { return !IsWindow(dlg); }, 5000) ? 0 : fail("the dialog stayed open");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return fail(
            "usage: wait-window | start [A.B.C.D] | details | about | close CAPTION | quit");
    const std::string cmd = argv[1];
    if (cmd == "wait-window") {
        return waitFor([] { return page() != nullptr; }, 20000) ? 0 : fail("no tool window");
    }
    // Every command but wait-window needs a running tool, so this check comes after that one.
    if (!page()) return fail("no tool window");
    if (cmd == "start") return start(argc > 2 ? argv[2] : nullptr);
    if (cmd == "details") return details();
    if (cmd == "about") return about();
    // Without a caption, close falls through to the unknown command.
    if (cmd == "close" && argc > 2) return closeDialog(argv[2]);
    if (cmd == "quit") {
        PostMessageA(mainWindow(), WM_CLOSE, 0, 0);
        return 0;
    }
    return fail("unknown command");
}
