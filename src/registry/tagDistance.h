// Distance estimate from signal strength.
#pragma once

#include <cstdint>

#include "tagRecord.h"

// Distance in cm for the strongest RSSI (dB) of a record.
int32_t tagDistanceCm(int8_t strongestRssi);

// Distance of one record, or TAG_DISTANCE_EXPIRED when it has expired; in that
// case *maxRssi is left as it was. maxRssi may be null.
int32_t tagRecordDistance(const TagRecord& r, int32_t* maxRssi);
