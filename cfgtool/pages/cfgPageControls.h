// What the pages' behaviour needs from a page's window and from the link.
// The Win32 pages implement the controls with the dialog's child windows;
// tests implement both with recorders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "configRecord.h"

class CfgPageControls {
  public:
    virtual ~CfgPageControls() = default;
    // The text as GetWindowTextA gives it into a buffer of maxChars + 1 bytes.
    virtual std::string text(int id, size_t maxChars) = 0;
    virtual void setText(int id, const std::string& text) = 0;
    // The text as typed, in UTF-8, with characters the program's code page
    // lacks (the edit's wide text).
    virtual std::string textUtf8(int id) = 0;
    virtual void enable(int id, bool on) = 0;
    virtual void show(int id, bool on) = 0;
    virtual bool checked(int id) = 0;
    virtual void setChecked(int id, bool on) = 0;
    // Combo boxes: append an entry, select one (-1: none), read the selection.
    virtual void listAdd(int id, const std::string& entry) = 0;
    virtual void listSelect(int id, int index) = 0;
    virtual int listSelection(int id) = 0;
    // Empties a list; the index of an entry of exactly that text, -1 if none.
    virtual void listClear(int id) = 0;
    virtual int listFind(int id, const std::string& entry) = 0;
    // IP-address controls.
    virtual CfgIpEntry address(int id) = 0;
    virtual void setAddress(int id, const CfgIp& ip) = 0;
    virtual void clearAddress(int id) = 0;
    // Masking of an edit: '*' or 0 for clear text.
    virtual void setPasswordChar(int id, char c) = 0;
    // The picture of an eye button: masked or visible eye.
    virtual void setEyePicture(int id, bool masked) = 0;
    // Timer 1 of the page, 1000 ms.
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
    // Modal box owned by the page, information icon, OK button; caption
    // nullptr for the system's default caption. Returns once dismissed.
    virtual void message(const char* text, const char* caption) = 0;
    // Makes this page the one the frame thread and the shell talk to.
    virtual void becomeCurrentPage() = 0;
};

// The configuration link as the pages use it.
class CfgPageLink {
  public:
    virtual ~CfgPageLink() = default;
    // The names of the system's serial ports ("COM3", ...).
    virtual std::vector<std::string> listPorts() = 0;
    virtual bool open(const char* path) = 0;
    virtual void close() = 0;
    // Each send arms the link's reply wait.
    virtual void sendRequest() = 0;
    virtual void sendFrame(const uint8_t* payload, int length) = 0;
    // One tick of the page's timer for the reply wait; the tick that runs it
    // out makes the link tell noAnswer.
    virtual void tick() = 0;
};

// The link of the program: the COM port and the frames of cfglink.
CfgPageLink& cfgSerialLink();
