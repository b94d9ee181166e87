// Substation details (dialog 135): the substations the reader reports, with
// their states, refreshed every three seconds.
#pragma once

#include <windows.h>

// Modal, owned by the main window.
void detailsDialogShow(HWND owner);
