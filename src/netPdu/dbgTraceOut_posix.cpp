/*
 * Writes a trace text to stderr unchanged, adding no line end.
 */
#include <cstdio>

#include "dbgTrace.h"

void dbgTraceWrite(const char* text) { std::fputs(text, stderr); }
