// harlowen-listen: the listening page, nothing added to the shell.
#include "controlPage_win32.h"
#include "shell_win32.h"

const PageRole& pageRole() { return pageRoleListen; }
void roleMainWindowCreated(HWND) {}
bool roleSysCommand(HWND, UINT) { return false; }
