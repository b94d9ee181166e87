// A plain pause of the calling thread. std::this_thread::sleep_for with
// MinGW's threads waits on the thread's cancellation event, which under Wine
// is a trip to the wine server each time; a loop that looks around fifty
// times a second pays for it beside every report it receives.
#pragma once

void toolPauseMs(int ms);
