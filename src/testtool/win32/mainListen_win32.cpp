// Entry of harlowen-listen.
#include <windows.h>

#include <cstdlib>

#include "shell_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    if (!shellCreateMainWindow(instance, showCommand, shellRoleListen)) return 0;
    const int code = shellMessageLoop();
    // Nothing is torn down on the way out: a running receive thread ends with
    // the process (destroying its thread object at exit would abort).
    std::_Exit(code);
}
