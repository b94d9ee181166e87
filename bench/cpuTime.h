// CPU time used so far, in seconds: by the whole process, and by the calling thread.
#pragma once

double cpuProcessSeconds();
double cpuThreadSeconds();
