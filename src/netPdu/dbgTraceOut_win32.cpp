/*
 * Hands a trace text to the Windows debug output unchanged.
 */
#include <windows.h>

#include "dbgTrace.h"

void dbgTraceWrite(const char* text) { OutputDebugStringA(text); }
