// The configuration link's events in the diagnostics window: its one log,
// the sink that fills it, and the link's texts (results, counters, advice).
#pragma once

#include "cfgDiag.h"
#include "diagLog.h"

const DiagSource& cfgDiagSource();
DiagLog& cfgDiagLog();
// The sink's body: what one event adds to the log (tests call it).
void cfgDiagViewTake(const CfgDiagEvent& e);
