// The four page dialogs: the port page and the three reader configuration
// pages, each a modeless child dialog of the main window.
#pragma once

#include <windows.h>

#include "readerFields.h"

// Closes the page's port if it is open: sent to the current page by the frame
// thread after a too old reader's reply, and by the main window after a reply
// that selects no page (the reply has closed the port already).
constexpr UINT WM_CFG_CLOSE_PORT = WM_APP + 1;
// The awaited reply did not come (the link's noAnswer): sent to the current
// page from the tick of its timer.
constexpr UINT WM_CFG_NO_ANSWER = WM_APP + 2;

// Creates the page of a reader kind (0: the port page) with a fresh state.
HWND cfgPageCreate(HWND main, int kind);

// The settings of the configuration page shown (see cfgPageSettings); false
// on the port page.
bool cfgPageCurrentSettings(ReaderSettings* out);
// Whether the page shown is a configuration page whose port is open.
bool cfgPageTakesValues();
// Shows values on that page without sending anything; false when it cannot.
bool cfgPageShowValues(const PageValues& v);
