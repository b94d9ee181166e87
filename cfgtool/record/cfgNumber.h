// Numbers typed into the configuration pages.
#pragma once

#include <cstdint>

// atoi as the pages use it: leading white space, an optional sign, then the
// decimal digits up to the first other character. No digits give 0; values
// outside the signed 32-bit range are clamped to its nearest limit.
int32_t cfgAtoi(const char* text);
