#include "dbgTrace.h"

#include <cstdarg>
#include <cstdio>

void dbgTrace(NetTracer* to, const char* fmt, ...) {
    if (!to || !to->tracing()) return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    to->trace(text);
}
