// What the Win32 backend shows of its port beyond serial.h.
#pragma once

#include <windows.h>

// The open port's handle, INVALID_HANDLE_VALUE when none is open: for tests
// that read the line's settings back. Closing it is serialClose's job.
HANDLE serialWin32Handle();
