/*
 * Formats trace texts, cut to 511 characters, for the sink set at run time, or dbgTraceWrite while
 * there is none.
 */
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "dbgTrace.h"

namespace {
std::atomic<DbgTraceSink> traceSink{nullptr};
}

void dbgTraceSetSink(DbgTraceSink sink) { traceSink = sink; }

void dbgTrace(const char* fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    // Loaded once, so the test and the call use the same pointer.
    DbgTraceSink sink = traceSink.load();
    (sink ? sink : dbgTraceWrite)(text);
}
