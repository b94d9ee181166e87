/*
 * Gives the trace calls empty bodies; their arguments are still evaluated.
 */
#include "dbgTrace.h"

void dbgTrace(const char*, ...) {}
void dbgTraceSetSink(DbgTraceSink) {}
