// The dialing tool's login settings dialog, reached from the system menu.
#pragma once

#include <windows.h>

// Modal over owner; OK keeps the values for the next Start.
void loginDialogShow(HWND owner);
