// Where a test tool keeps its settings: %APPDATA%\harlowen-tools\<program>.ini,
// or <HARLOWEN_SETTINGS_DIR>\<program>.ini when that is set (tests). Nothing
// here ever tells the operator of a failure: the defaults stand instead.
#pragma once

#include <windows.h>

#include "toolSettings.h"

// What the file holds; empty settings when there is none or it cannot be read.
ToolSettings settingsLoad(const char* program);
// Replaces the file whole; false when it could not be written.
bool settingsSave(const char* program, const ToolSettings& s);

// Moves a new, still hidden main window to its remembered place when that
// place is on the screen.
void settingsPlaceWindow(HWND main, const ToolSettings& s);
// The main window's place (its restored place when minimised or maximised).
void settingsTakePlace(HWND main, ToolSettings& s);
