// The site's own events as its record keeps them (the event table's kind and
// its JSON detail), made from what the listener tells its owner.
#pragma once

#include <cstdint>
#include <string>

#include "netTypes.h"
#include "siteRecord.h"

// "IP:port", as the record writes an address.
std::string siteAddressText(NetAddr a);

// Kind "slowedDown": an address whose answers to reader's challenges were
// wrong too often gets no challenge for seconds. Detail {"address", "failures",
// "seconds"}.
SiteRecordEvent siteSlowedDownEvent(int64_t timeMs, const std::string& reader, NetAddr from,
                                    int failures, int seconds);
