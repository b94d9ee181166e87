// Entry of sorvanta-cfg.
#include <windows.h>

#include "cfgShell_win32.h"

// Returns 0 when no window could be created, otherwise the quit message's exit code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    if (!cfgShellCreateMainWindow(instance, showCommand)) return 0;
    return cfgShellMessageLoop();
}
