// What a test tool remembers between runs (its link inputs but never a
// password, and where its main window was) and the INI text it is kept in.
// Reading is lenient: whatever is missing, malformed or out of range is left
// empty, and the page keeps its built-in default for it.
#pragma once

#include <string>

#include "pageLogic.h"

struct ToolSettings {
    std::string listenPort;     // decimal 1..65535
    std::string deviceName;     // 1..31 bytes of GBK text, no control characters
    std::string readerAddress;  // dotted IPv4 address
    bool placed = false;        // left and top hold the main window's last place
    int left = 0;
    int top = 0;
};

// Longest settings file read; a longer one is not a settings file.
constexpr size_t TOOL_SETTINGS_FILE_MAX = 4096;

ToolSettings toolSettingsParse(const std::string& text);
// The file for s; only the values it holds.
std::string toolSettingsFormat(const ToolSettings& s);

// True when the value may stand in the setting's field.
bool toolSettingsPortValid(const std::string& v);
bool toolSettingsNameValid(const std::string& v);
bool toolSettingsAddressValid(const std::string& v);

struct SettingsRect {
    int left, top, right, bottom;
};
// True when a window at this place can still be grabbed by its caption on
// the screen (the virtual screen: every monitor).
bool toolSettingsPlaceShown(const SettingsRect& window, const SettingsRect& screen);

// A minimised or maximised window's normal place as the system keeps it, in
// workspace coordinates, in screen coordinates as a window is moved with:
// workspace coordinates leave out where the work area of the window's
// monitor starts within the monitor (a taskbar at its top or left). monitor
// and work are that monitor's rectangle and work area on the screen.
SettingsRect toolSettingsWorkspaceToScreen(const SettingsRect& place, const SettingsRect& monitor,
                                           const SettingsRect& work);

// The role's remembered link inputs over the defaults fillDefaults put there.
void pageSettingsApply(const ToolSettings& s, PageControls& c, const PageRole& role);
// The role's link inputs as they stand now into s; a value that would not
// be read back is left out.
void pageSettingsTake(ToolSettings& s, PageControls& c, const PageRole& role);
