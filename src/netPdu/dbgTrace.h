// Trace hook of the link module: formats and hands the text to the installed
// diagnostics sink (netDiag.h); with no sink taking trace texts it returns
// before formatting anything.
#pragma once

#if defined(__GNUC__)
#define DBG_PRINTF_LIKE __attribute__((format(printf, 1, 2)))
#else
#define DBG_PRINTF_LIKE
#endif

void dbgTrace(const char* fmt, ...) DBG_PRINTF_LIKE;
