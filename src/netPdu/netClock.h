// The computer's local date and time, for the short message's time stamp.
#pragma once

#include "netMessages.h"

using NetClockSource = NetLocalTime (*)();

// Null restores the computer's clock (tests fix the time).
void netClockSetSource(NetClockSource source);
NetLocalTime netClockNow();

// The computer's clock (clock_posix.cpp / clock_win32.cpp).
NetLocalTime netClockSystem();
