// Entry of harlowen-listen and harlowen-dial; the role comes with the link
// library and role file each links.
#include <windows.h>

#include "shell_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    if (!shellCreateMainWindow(instance, showCommand)) return 0;
    return shellMessageLoop();
}
