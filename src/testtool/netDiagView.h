// The UDP link's events in the diagnostics window: its one log, the sink that
// fills it, and the link's texts (results, counters, advice).
#pragma once

#include <string>

#include "diagLog.h"
#include "netDiag.h"

// The log and what the window needs of it.
const DiagSource& netDiagSource();
DiagLog& netDiagLog();
// The sink's body: what one datagram adds to the log (tests call it).
void netDiagViewTake(const NetDiagFrame& f);
