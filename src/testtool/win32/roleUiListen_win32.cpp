// harlowen-listen: the listening page, nothing added to the shell.
#include "shell_win32.h"

namespace {
void mainWindowCreated(HWND) {}
bool sysCommand(HWND, UINT) { return false; }
}  // namespace

const ShellRole shellRoleListen = {&pageRoleListen, mainWindowCreated, sysCommand,
                                   "harlowen-listen"};
