/*
 * Formats a trace text on the stack, cut to 511 characters, for the diagnostics sink.
 */
#include "dbgTrace.h"

#include <cstdarg>
#include <cstdio>

#include "netDiag.h"

void dbgTrace(const char* fmt, ...) {
    if (!netDiagTraceOn()) return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    netDiagTellTrace(text);
}
