// A configuration link event as a capture holds it: the USER0 record data
// with the direction header (see pcapFormat.h).
#pragma once

#include <cstdint>
#include <vector>

#include "cfgDiag.h"

// False for the port's own events, which a capture does not hold.
bool cfgCaptureRecordData(const CfgDiagEvent& e, std::vector<uint8_t>* data);
