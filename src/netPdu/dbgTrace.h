// Debug trace hook of the link module. The delivered programs link the empty
// body (dbgTrace_off.cpp); a debugging build and the tests link the one that
// prints (dbgTrace_on.cpp).
#pragma once

#if defined(__GNUC__)
#define DBG_PRINTF_LIKE __attribute__((format(printf, 1, 2)))
#else
#define DBG_PRINTF_LIKE
#endif

void dbgTrace(const char* fmt, ...) DBG_PRINTF_LIKE;

// Printing body only: where each formatted piece goes. Null restores the
// platform default (stderr, or the debugger output on Windows).
using DbgTraceSink = void (*)(const char* text);
void dbgTraceSetSink(DbgTraceSink sink);

// The platform default of the printing body.
void dbgTraceWrite(const char* text);
