// What the run drivers share: bounded waits, the tool's main window and page
// found from outside its process, button presses, and the failure exit.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Polls done every 100 ms until it holds or ms have passed.
bool driverWaitFor(const std::function<bool()>& done, DWORD ms);

class DriverWindow {
  public:
    // program: the driver's name for its messages; mainClass: the window
    // class of the tool's main window.
    DriverWindow(const char* program, const char* mainClass)
        : program_(program), mainClass_(mainClass) {}

    HWND mainWindow() const;
    // The page: the dialog the main window holds.
    HWND page() const;
    // A click on a button of the page, handled before this returns (5 s bound).
    void press(int id) const;
    // Closes the dialog of that caption as Esc does and waits for it (5 s).
    int closeDialog(const char* caption) const;
    // Opens the diagnostics window through the system menu's item command
    // and waits for it (5 s bound); the exit code.
    int openDiagnostics(UINT command) const;
    // Prints why on stderr and gives the exit code 1.
    int fail(const char* why) const;

    // Runs the command of the command line and gives the exit code:
    // wait-window and quit here, any other through tool(cmd, argc, argv) once
    // the tool's window is there. usage: what a bare call prints.
    using Commands = std::function<int(const std::string& cmd, int argc, char** argv)>;
    int run(int argc, char** argv, const char* usage, const Commands& tool) const;

  private:
    const char* program_;
    const char* mainClass_;
};
