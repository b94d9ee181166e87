/*
 * Pauses the calling thread through the Windows Sleep call.
 */
#include <windows.h>

#include "toolPause.h"

void toolPauseMs(int ms) { Sleep(DWORD(ms)); }
