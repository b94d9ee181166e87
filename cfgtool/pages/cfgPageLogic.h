// What the port page and the three reader configuration pages do, over their
// controls and the link. The Win32 dialog procedures forward their messages
// here; native tests drive the same functions with recorders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cfgPageControls.h"
#include "configRecord.h"
#include "deviceInfo.h"
#include "readerFields.h"

// One page's own state. A page window gets a fresh one when it is created.
struct CfgPageState {
    int kind = KIND_PORT_PAGE;  // 0 port page, else the reader kind of the page
    bool portOpen = false;
    bool listsFilled = false;        // the lists are filled once per page window
    bool passwordMasked = true;      // device password 1020; decides the eye picture
    bool wifiPasswordMasked = true;  // WIFI password 1011, the same for its eye
    unsigned inits = 0;              // initialisations so far
    uint32_t replyKind = 0;          // reader kind of the reply that filled the page last
};

constexpr size_t CFG_PORT_NAME_MAX = 9;  // characters of port list 1001 a page opens

constexpr const char* CFG_TEXT_OPEN = "打开串口";
constexpr const char* CFG_TEXT_CLOSE = "关闭串口";
constexpr const char* CFG_TEXT_MODE_WAIT = "等待平台连接（默认）";
constexpr const char* CFG_TEXT_MODE_CONNECT = "主动连接平台";
constexpr const char* CFG_TEXT_DEVICE_NAME = "设备名称：";
constexpr const char* CFG_TEXT_DEVICE_ID = "设备ID：";
// Rate list entries; the index is the baud code.
constexpr const char* CFG_RATE_TEXTS[5] = {"9600", "19200", "38400", "57600", "115200（默认）"};

// WM_INITDIALOG of the port page.
void cfgPortPageInit(CfgPageState& s, CfgPageControls& c, CfgPageLink& link);
// WM_INITDIALOG of a configuration page, sent again for every later reply.
void cfgConfigPageInit(CfgPageState& s, CfgPageControls& c, CfgPageLink& link,
                       const DeviceInfo& info);

// Port button 1002: closes an open port, else opens the port and asks the
// reader for its device information.
void cfgPagePortButton(CfgPageState& s, CfgPageControls& c, CfgPageLink& link);
// The port button pressed by the time-out and by a too old reader's reply:
// it only closes. With a box left open the other may have closed the port
// already, and a plain press would then open it again and send a request.
void cfgPageClosePort(CfgPageState& s, CfgPageControls& c, CfgPageLink& link);

// One tick of timer 1: the link's reply wait counts down. When it runs out
// the link tells noAnswer, which the front end brings to cfgPageNoAnswer of
// the page shown.
void cfgPageTick(CfgPageLink& link);
// The awaited reply did not come: the box, then the port closes.
void cfgPageNoAnswer(CfgPageState& s, CfgPageControls& c, CfgPageLink& link);

// Configuration pages only.
void cfgPageModeList(CfgPageState& s, CfgPageControls& c, const DeviceInfo& info);
// Eye button eyeId (1021 of the device password, 1028 of the WIFI password).
void cfgPageEye(CfgPageState& s, CfgPageControls& c, int eyeId);
// Whether eye eyeId draws the masked picture.
bool cfgEyeMasked(const CfgPageState& s, int eyeId);
void cfgPageDhcp(CfgPageState& s, CfgPageControls& c);
void cfgPageApply(CfgPageState& s, CfgPageControls& c, CfgPageLink& link, const WaitLogin& login);

// The port list dropped down: filled anew from the system's ports, the
// chosen port kept when it is still there.
void cfgPagePortDropDown(CfgPageState& s, CfgPageControls& c, CfgPageLink& link);

// Every setting of a configuration page: what Apply would read, and what the
// mode hides as the reply reported it (the device ID in mode 1; name,
// password and platform in mode 0). What a profile is saved from and merged into.
ReaderSettings cfgPageSettings(const CfgPageState& s, CfgPageControls& c, const DeviceInfo& info);

// Shows values on a configuration page as the operator would type them;
// nothing is sent.
void cfgPageShow(CfgPageState& s, CfgPageControls& c, const PageValues& v);

// What Apply reads from the controls of the page.
PageValues cfgPageValues(const CfgPageState& s, CfgPageControls& c);

// The box for the first typed text of the page that holds a character the
// reader's code page lacks (which the page's own code page would send as
// '?'); "" when every text fits.
std::string cfgPageTextRefused(const CfgPageState& s, CfgPageControls& c);

// The login Apply writes in mode 0; the main window's system menu changes it.
// Kept in memory only. User-interface thread only.
WaitLogin& cfgWaitLogin();
