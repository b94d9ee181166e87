// Program entry pieces of both test tools: class, main window, about box and
// the message loop with the accelerator table.
#pragma once

#include <windows.h>

HINSTANCE shellInstance();
// Loads the title and class name, registers the class, creates and shows the
// main window. Null when the window cannot be created.
HWND shellCreateMainWindow(HINSTANCE instance, int showCommand);
// Accelerator table 109 and the loop until the quit message; its exit code.
int shellMessageLoop();
// One message as the loop handles it.
void shellDispatch(HACCEL accelerators, MSG& msg);

// What the tool's role adds to the shell (one role file per program).
void roleMainWindowCreated(HWND main);
// A system-menu command of the role; true when handled.
bool roleSysCommand(HWND main, UINT command);
