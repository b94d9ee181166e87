// Program entry pieces of both test tools: class, main window, about box and
// the message loop with the accelerator table.
#pragma once

#include <windows.h>

#include "pageLogic.h"

// What a tool's role adds to the shell: its page's half and its system menu.
struct ShellRole {
    const PageRole* page;
    void (*mainWindowCreated)(HWND main);
    // A system-menu command of the role; true when handled.
    bool (*sysCommand)(HWND main, UINT command);
    const char* program;  // names its settings file
};
extern const ShellRole shellRoleListen;
extern const ShellRole shellRoleDial;

HINSTANCE shellInstance();
// Loads the title and class name, registers the class, creates and shows the
// main window of the role. Null when the window cannot be created.
HWND shellCreateMainWindow(HINSTANCE instance, int showCommand, const ShellRole& role);
// The role of the main window.
const ShellRole& shellRole();
// Accelerator table 109 and the loop until the quit message; its exit code.
int shellMessageLoop();
// One message as the loop handles it.
void shellDispatch(HACCEL accelerators, MSG& msg);
