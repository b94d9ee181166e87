// The console tools' --trace lines leave one write each, so lines of several
// threads never mix.
#pragma once

#include <string>

// Writes line and a newline to stderr in one write.
void traceWriteLine(std::string line);
