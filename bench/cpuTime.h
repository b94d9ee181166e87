// CPU time used so far, in seconds: by the whole process, and by the calling thread.
#pragma once

#include <map>

double cpuProcessSeconds();
double cpuThreadSeconds();
// Every thread of the process now: its id to its CPU seconds (to the
// system's tick), the calling thread's left out.
std::map<long, double> cpuOtherThreadsSeconds();
