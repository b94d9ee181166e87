/*
 * Returns 1 at once, using none of its arguments.
 */
#include "simSerial.h"
int simSerialRun(const SimSerialOptions&, const std::atomic<bool>&, const SimLog&) { return 1; }
