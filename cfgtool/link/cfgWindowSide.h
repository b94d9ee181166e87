// What the frame thread asks of the window side. The configuration tool's
// GUI implements it with message boxes and window messages; tests and
// console tools implement it their own way. Every call comes from the frame
// thread and returns only once the window side is done (message box
// dismissed, WM_DEVICE_INFO handled).
#pragma once

#include <string>

#include "deviceInfo.h"

// Texts of the frame thread's message boxes (information icon, OK button).
constexpr const char* CFG_TEXT_SET_OK = "配置成功";
constexpr const char* CFG_TEXT_OLD_READER = "网络读卡器版本低，请用旧版本的配置工具";
constexpr const char* CFG_CAPTION_HINT = "提示";

class CfgWindowSide {
  public:
    virtual ~CfgWindowSide() = default;
    // Modal message box owned by the current page.
    virtual void showMessage(const char* text, const char* caption) = 0;
    // WM_COMMAND for port button 1002 of the current page, as a click would.
    virtual void pressPortButton() = 0;
    // Selection of port list 1001 of the current page; -1 for none.
    virtual int32_t currentPortIndex() = 0;
    // Text of port list 1001 of the current page (at most CFG_PORT_NAME_MAX
    // characters, as the page opens it); empty where there is no such list.
    virtual std::string currentPortName() { return std::string(); }
    // WM_DEVICE_INFO to the main window. info is a copy made for this one
    // hand-over, valid during the call; the window side keeps its own copy
    // for its pages, so a later reply cannot change what a page is reading.
    virtual void deliverDeviceInfo(const DeviceInfo& info) = 0;
};

// Installs the window side (nullptr: replies have no visible effect). Set it
// before the frame thread starts.
void cfgSetWindowSide(CfgWindowSide* side);
