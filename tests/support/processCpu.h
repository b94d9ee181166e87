// CPU time this process has used (user + system), in seconds. std::clock()
// is wall time on Windows, so it cannot tell a spinning thread there.
#pragma once

double processCpuSeconds();
