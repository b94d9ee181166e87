/*
 * Keeps the one receiver pointer in an atomic, since different threads read it.
 */
#include "cfgLinkEvents.h"

#include <atomic>

namespace {

std::atomic<CfgLinkEvents*> installed{nullptr};

}  // namespace

void cfgSetLinkEvents(CfgLinkEvents* events) { installed.store(events); }

CfgLinkEvents* cfgLinkEvents() { return installed.load(); }
