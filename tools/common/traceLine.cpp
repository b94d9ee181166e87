/*
 * Appends the newline to its own copy first, so one fwrite carries both.
 */
#include "traceLine.h"

#include <cstdio>

void traceWriteLine(std::string line) {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}
