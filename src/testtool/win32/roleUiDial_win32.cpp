// harlowen-dial: the dialing page, and the login settings in the system menu
// (the page has no field for them).
#include "loginDialog_win32.h"
#include "resourceIds.h"
#include "shell_win32.h"

namespace {

void mainWindowCreated(HWND main) {
    HMENU menu = GetSystemMenu(main, FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_LOGIN_SETTINGS, "登录设置...");
}

bool sysCommand(HWND main, UINT command) {
    if (command != IDM_LOGIN_SETTINGS) return false;
    loginDialogShow(main);
    return true;
}

}  // namespace

const ShellRole shellRoleDial = {&pageRoleDial, mainWindowCreated, sysCommand, "harlowen-dial"};
