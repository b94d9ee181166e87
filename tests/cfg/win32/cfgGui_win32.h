// The main window of sorvanta-cfg in-process for the GUI tests: its pages
// driven by control id, every box and dialog caught, the reader's end of the
// line played by readersim (native, on the pty) or by the test itself.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "guiSupport_win32.h"

class CfgGui {
  public:
    CfgGui();   // creates and shows the main window with the port page
    ~CfgGui();  // closes an open port, destroys the window
    CfgGui(const CfgGui&) = delete;
    CfgGui& operator=(const CfgGui&) = delete;

    HWND main() const { return main_; }
    HWND page() const;
    // 0 for the port page, else the reader kind the shown page is for.
    int pageKind() const;
    RECT windowRect() const;

    std::string text(int id) const;
    void setText(int id, const std::string& text);
    bool enabled(int id) const;
    bool visible(int id) const;
    bool checked(int id) const;
    // Checks or unchecks and reports it to the page as a click does.
    void clickCheck(int id, bool on);
    void click(int id);
    int selection(int id) const;
    std::vector<std::string> entries(int id) const;
    // Selects an entry and reports the change, as the mouse does.
    void choose(int id, int index);
    // "a.b.c.d", or "" for a blank control.
    std::string address(int id) const;
    void setAddress(int id, int a, int b, int c, int d);
    void clearAddress(int id);
    char passwordChar(int id) const;
    // Selects the port list entry with that name; false when it is not listed.
    bool selectPort(const std::string& name);
    // The colour at (dx, dy) inside a control, redrawn first.
    COLORREF pixel(int id, int dx, int dy);
    // n ticks of the page's timer, delivered at once.
    void tick(int n = 1);

    DialogWatch& watch() { return *watch_; }

  private:
    HWND main_ = nullptr;
    std::unique_ptr<DialogWatch> watch_;
};

// The COM port the tool talks on and the peer's end of the same line.
std::string toolPort();
std::string peerPort();

// A COM port that appears while the program runs: a link in the prefix's
// dosdevices to the peer's device (toolEnd: to the tool's own end of the
// line, a second name of its port), at the first free number of
// first..last (comPair.sh claims from 20 up). Its name, or "" when none
// could be made.
std::string addComLink(int first = 20, int last = 32, bool toolEnd = false);
// Removes it again; waits until it is gone.
void removeComLink(const std::string& name);

// readersim serial on the peer's end of the line, started through Wine as a
// native program.
class SimReader {
  public:
    ~SimReader();
    // Waits for its ready line; false when it did not start.
    bool start(int kind, int version = 2, bool silent = false);
    void stop();
    // Its output lines so far.
    std::vector<std::string> lines() const;
    // Pumps until a line starting with prefix is the nth such line.
    bool waitForLine(const std::string& prefix, int ms, std::string* line = nullptr, int nth = 1);
    static bool available();

  private:
    int run_ = 0;
    bool running_ = false;
};

// The peer's end as a plain COM handle, for replies readersim never gives.
class RawPeer {
  public:
    RawPeer();
    ~RawPeer();
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    bool send(const std::vector<uint8_t>& bytes);
    // Pumps while it collects count bytes or the bound passes.
    std::vector<uint8_t> receive(size_t count, int ms);
    // A CFG_INFO reply of that version and kind with a record of zeros.
    bool sendInfo(uint8_t version, uint8_t kind, size_t recordSize = 93);
    // The frame of a CFG_INFO reply with the record given.
    static std::vector<uint8_t> infoFrame(uint8_t version, uint8_t kind,
                                          const std::vector<uint8_t>& record);
    bool sendAck();

  private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};
