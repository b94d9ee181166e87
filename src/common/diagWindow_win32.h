// The diagnostics window ("通信诊断"), one per program, modeless: the link's
// counters and advice, its latest events in a list, the selected event's
// bytes, pause, clear, copy and the tag-report switch. The link's sink is
// installed only while the window is open.
#pragma once

#include <windows.h>

#include "diagLog.h"
#include "diagWindowIds.h"

// Opens the window over source (its template IDD_DIAGNOSTICS from instance),
// owned by owner, or brings the open one to the front. The window.
HWND diagWindowOpen(HINSTANCE instance, HWND owner, const DiagSource& source);
// The open window, null when closed.
HWND diagWindowHandle();
// For the program's loop: the window's keyboard handling (Tab, Enter, Esc).
// True when the message was the window's and has been handled.
bool diagWindowDialogMessage(MSG* msg);
// Shows the log's changes now rather than at the next timer tick.
void diagWindowRefresh();
// Milliseconds between looks at the log.
constexpr UINT DIAG_REFRESH_MS = 250;
