// What both test tools add to their system menu beyond the page: find a tag
// (also Ctrl+F), export the tag list as CSV, the event log on or off, and the
// diagnostics window.
#pragma once

#include <windows.h>

// Appends the items to the main window's system menu.
void toolMenuAdd(HWND main);
// A command of those items (from the system menu or the accelerator); true
// when it was one.
bool toolMenuCommand(HWND main, UINT command);
// A timer of the main window; true when it was one of ours.
bool toolMenuTimer(HWND main, UINT_PTR id);
// The main window is going away: the log is closed.
void toolMenuRelease(HWND main);

// How long a found row keeps its mark.
constexpr UINT TOOL_FIND_MARK_MS = 3000;
