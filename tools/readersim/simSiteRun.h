// readersim site: the simulated site on real sockets, one per reader.
#pragma once

#include <atomic>

#include "simSite.h"

// Moves bytes between each reader's socket and the site until the duration
// ends or stop is set. Prints "reader NAME port P" for each socket a reader
// takes, "ready" once every reader has sent, and "reports sent N" at the end; 1 when a
// reader cannot have a socket.
int simSiteRun(SimSite& site, double durationS, const std::atomic<bool>& stop, const SimLog& say);
