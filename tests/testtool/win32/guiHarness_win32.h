// Drives the real main window of a test tool in-process: controls by id,
// timer ticks, the program's own message loop handling, and every dialog
// that opens (message boxes are read and closed with OK).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "guiSupport_win32.h"

// The settings file of the tool under test. Every window and program a test
// starts keeps its settings in a folder of this run's own
// (HARLOWEN_SETTINGS_DIR), never in the prefix's application data.
std::string guiSettingsFile();
// Removes the settings file: the next window starts with the defaults.
void guiForgetSettings();

class Gui {
    // First: the hooks are in place before the window exists.
    DialogWatch watch_;

  public:
    Gui();   // creates and shows the main window with its control page
    ~Gui();  // stops a running page, destroys the window
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    HWND main() const { return main_; }
    HWND page() const;

    void setText(int id, const std::string& text);
    std::string text(int id) const;
    bool enabled(int id) const;
    void setChecked(int id, bool on);
    // WM_COMMAND with BN_CLICKED, as a click sends it.
    void click(int id);
    // The reader address control (IPM_SETADDRESS).
    void setAddress(int a, int b, int c, int d);
    // n ticks of the page's one-second timer; the real timer stops first.
    void tick(int n = 1);

    // Dispatches queued messages the way the program's loop does, for ms.
    void pump(int ms);
    // Pumps until done() or the bound; false on time-out.
    bool waitUntil(const std::function<bool()>& done, int ms);

    // Data row 0..11, column 0..6 of the tag table; row -1 is the header.
    std::string cell(int row, int col) const;
    bool cellAlarm(int row, int col) const;
    // Colour painted inside the cell, away from its text.
    COLORREF cellColour(int row, int col);

    // Message boxes seen since the last call.
    std::vector<MessageBoxSeen> takeBoxes() { return watch_.takeBoxes(); }

    // Saves the window as it is on the screen to <shot dir>/<name>.bmp when
    // HARLOWEN_SHOT_DIR is set.
    void screenshot(HWND window, const char* name) { guiScreenshot(window, name); }

    // Handles other dialogs (about box, details, login settings) while they
    // are open and painted; it must close them. Without it, any dialog is
    // taken as a message box.
    std::function<void(HWND)>& onDialog = watch_.onDialog;

  private:
    HWND main_ = nullptr;
    HACCEL accelerators_ = nullptr;
};
