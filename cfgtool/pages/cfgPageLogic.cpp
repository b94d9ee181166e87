/*
 * Runs the behaviour of the port page and the configuration pages on abstract controls and an
 * abstract link. Opening a port empties a configuration page, sends a request and starts the
 * timer; a reply then comes in as a DeviceInfo, from which cfgConfigPageInit decodes the record,
 * fills the controls and opens the port again. The other way, cfgPageValues collects what the
 * controls hold, and cfgPageApply checks it, encodes it and sends it. CfgPageState carries the
 * port state, the mask flags and the init count from call to call, and its kind decides which
 * controls are touched.
 */
#include "cfgPageLogic.h"

#include <string>
#include <vector>

#include "cfgLinkTexts.h"
#include "cfgResourceIds.h"
#include "fieldRules.h"
#include "readerFields.h"
#include "serialPath.h"
#include "textCode.h"

namespace {

// Which of the optional controls a page has.
bool isConfigPage(int kind) { return kind >= KIND_RS485 && kind <= KIND_WIFI; }
bool hasSecondAntenna(int kind) {
    return kind == KIND_RS485 || kind == KIND_WIFI;
}  // 1014, 1015, 1026
bool isWifi(int kind) { return kind == KIND_WIFI; }

constexpr int ADDRESS_IDS[3] = {IDC_IP_ADDRESS, IDC_SUBNET_MASK, IDC_GATEWAY};
constexpr int PLATFORM_SET[7] = {
    IDC_PASSWORD_LABEL, IDC_DEVICE_PASSWORD,     IDC_EYE,          IDC_PLATFORM_IP_LABEL,
    IDC_PLATFORM_IP,    IDC_PLATFORM_PORT_LABEL, IDC_PLATFORM_PORT};

// An eye, the password edit it unmasks, and how much of its text the edit
// keeps when the eye writes it back: as much as the record takes.
struct Eye {
    int id;
    int edit;
    // Counted in bytes without the terminator: with 29, a device password of 35 bytes keeps its
    // first 29 once its eye is pressed.
    size_t maxChars;
    // A pointer to member, so that the same code can flip either flag of the page state.
    bool CfgPageState::*masked;
};
constexpr Eye EYES[] = {
    {IDC_EYE, IDC_DEVICE_PASSWORD, 29, &CfgPageState::passwordMasked},
    {IDC_WIFI_EYE, IDC_WIFI_PASSWORD, 31, &CfgPageState::wifiPasswordMasked},
};

// Null for an id that is no eye. Callers that pass IDC_EYE or IDC_WIFI_EYE use the result
// unchecked, so both must stay in EYES.
const Eye* findEye(int id) {
    for (const Eye& e : EYES) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

// Keeps the flag, the picture and the edit's masking in step. It does not touch the edit's text,
// so callers write the text afterwards.
void setMasked(CfgPageState& s, CfgPageControls& c, const Eye& e, bool masked) {
    s.*e.masked = masked;
    c.setEyePicture(e.id, masked);
    c.setPasswordChar(e.edit, masked ? '*' : 0);
}

// The page's port name as a device path.
std::string portPath(CfgPageControls& c) {
    // Built from the text shown, so a typed name works as well as a listed one. COM12 becomes
    // \\.\COM12, the form Win32 needs for ports above COM9.
    return "\\\\.\\" + c.text(IDC_PORT_LIST, CFG_PORT_NAME_MAX);
}

void addPorts(CfgPageControls& c, const std::vector<std::string>& names) {
    for (const std::string& name : names) c.listAdd(IDC_PORT_LIST, name);
}

void addRates(CfgPageControls& c, int id) {
    for (const char* rate : CFG_RATE_TEXTS) c.listAdd(id, rate);
}

// Rate lists of the page with the record field each one shows.
struct RateList {
    int id;
    uint8_t RecordFields::*field;
};
// Fills out from the front and returns how many entries are valid; the rest are left unset, so
// loops must stop at the returned count. Kinds without rate lists give 0.
int rateLists(int kind, RateList out[3]) {
    switch (kind) {
        case KIND_RS485:
            out[0] = {IDC_RS485_BAUD, &RecordFields::rs485Baud};
            out[1] = {IDC_ANTENNA0_BAUD, &RecordFields::antenna0Baud};
            out[2] = {IDC_ANTENNA1_BAUD, &RecordFields::antenna1Baud};
            return 3;
        case KIND_SINGLE_ANTENNA:
            // Labelled for antenna 0, but the reader's only antenna is its second.
            out[0] = {IDC_ANTENNA0_BAUD, &RecordFields::antenna1Baud};
            return 1;
        case KIND_WIFI:
            out[0] = {IDC_ANTENNA0_BAUD, &RecordFields::antenna0Baud};
            out[1] = {IDC_ANTENNA1_BAUD, &RecordFields::antenna1Baud};
            return 2;
        default:
            return 0;
    }
}

// The value each rate list holds, in the order of rateLists.
int* pageRate(PageValues& v, int kind, int i) {
    // Both tables must follow the order of rateLists: index 1 is antenna 0 on the RS485 page but
    // antenna 1 on the Wi-Fi page. i must be below the count rateLists gives, and a kind with no
    // lists must not come here, since the default branch would index WIFI.
    int* RS485[] = {&v.rs485Baud, &v.antenna0Baud, &v.antenna1Baud};
    int* WIFI[] = {&v.antenna0Baud, &v.antenna1Baud};
    switch (kind) {
        case KIND_RS485:
            return RS485[i];
        case KIND_SINGLE_ANTENNA:
            return &v.antenna1Baud;
        default:
            return WIFI[i];
    }
}

void showAddress(CfgPageControls& c, int id, const CfgIpEntry& e) {
    // An address with no field filled in is shown empty, not as 0.0.0.0.
    if (e.filledFields == 0)
        c.clearAddress(id);
    else
        c.setAddress(id, e.ip);
}

RecordFields storedFields(const CfgPageState& s, const DeviceInfo& info) {
    // The layout is chosen by the page's kind, not by the kind the reply carries; cfgPageApply
    // compares the two before it sends.
    return cfgReadRecord(info.payload, sizeof info.payload, s.kind);
}

void showPlatformSet(CfgPageControls& c, bool on) {
    for (int id : PLATFORM_SET) c.show(id, on);
}

// Used by the init and by a change of mode, so either one masks the device password again, even if
// the user had unmasked it.
void fillConnectMode(CfgPageState& s, CfgPageControls& c, const RecordFields& f) {
    c.setText(IDC_DEVICE_LABEL, CFG_TEXT_DEVICE_NAME);
    c.setText(IDC_DEVICE, f.deviceName);
    setMasked(s, c, *findEye(IDC_EYE), true);
    c.setText(IDC_DEVICE_PASSWORD, f.devicePassword);
    c.setAddress(IDC_PLATFORM_IP, f.platformIp);
    c.setText(IDC_PLATFORM_PORT, std::to_string(f.platformPort));
    showPlatformSet(c, true);
}

// Leaves the platform controls' visibility to the caller: cfgPageModeList hides them, while the
// init counts on clearForRequest having done so.
void fillWaitMode(CfgPageControls& c, int32_t deviceId) {
    c.setText(IDC_DEVICE_LABEL, CFG_TEXT_DEVICE_ID);
    c.setText(IDC_DEVICE, std::to_string(deviceId));
}

// Disables the controls but keeps their contents, so the last record stays readable. The timer
// stops with the link, so no later tick can run out a reply wait. Kinds that are not configuration
// pages have only the port controls and stop at the early return.
void closePort(CfgPageState& s, CfgPageControls& c, CfgPageLink& link) {
    link.close();
    s.portOpen = false;
    c.stopTimer();
    c.setText(IDC_PORT_BUTTON, CFG_TEXT_OPEN);
    c.enable(IDC_PORT_LIST, true);
    if (!isConfigPage(s.kind)) return;

    for (int id : ADDRESS_IDS) c.enable(id, false);
    RateList lists[3];
    for (int i = 0, n = rateLists(s.kind, lists); i < n; ++i) c.enable(lists[i].id, false);
    if (hasSecondAntenna(s.kind)) {
        c.enable(IDC_DUAL_ANTENNA, false);
        c.enable(IDC_DUAL_WARNING, false);
    }
    c.enable(IDC_MODE, false);
    c.enable(IDC_DEVICE, false);
    // A selection of -1, nothing chosen, counts as connect mode here and in the other mode tests
    // of the pages.
    if (c.listSelection(IDC_MODE) != 0) {
        for (int id : {IDC_DEVICE_PASSWORD, IDC_EYE, IDC_PLATFORM_IP, IDC_PLATFORM_PORT})
            c.enable(id, false);
    }
    c.enable(IDC_APPLY, false);
    if (isWifi(s.kind)) {
        for (int id : {IDC_WIFI_NAME, IDC_WIFI_PASSWORD, IDC_WIFI_EYE, IDC_DHCP})
            c.enable(id, false);
    }
}

// What a configuration page empties before it asks again: the reply fills it.
void clearForRequest(const CfgPageState& s, CfgPageControls& c) {
    c.setText(IDC_VERSION, "");
    for (int id : ADDRESS_IDS) c.clearAddress(id);
    RateList lists[3];
    for (int i = 0, n = rateLists(s.kind, lists); i < n; ++i) c.listSelect(lists[i].id, -1);
    c.listSelect(IDC_MODE, -1);
    if (hasSecondAntenna(s.kind)) c.setChecked(IDC_DUAL_ANTENNA, false);
    // Which of these controls belong on the page depends on the mode in the reply, so they stay
    // hidden until it comes.
    c.show(IDC_DEVICE_LABEL, false);
    c.show(IDC_DEVICE, false);
    showPlatformSet(c, false);
    if (isWifi(s.kind)) {
        c.setText(IDC_WIFI_NAME, "");
        c.setText(IDC_WIFI_PASSWORD, "");
    }
}

// Shows name in the port list: its entry when the system still lists the
// port, else the name alone (typed, or gone). Whether it is listed.
bool showPort(CfgPageControls& c, const std::vector<std::string>& ports, const std::string& name) {
    const int at = serialFindPort(ports, name);
    // Two lookups, because the combo box may have been filled before the device was plugged in.
    // With COM1 and COM3 in the box and COM7 new in ports, COM7 has no entry and is shown as text,
    // yet the result is true.
    const int entry = at >= 0 ? c.listFind(IDC_PORT_LIST, ports[size_t(at)]) : -1;
    c.listSelect(IDC_PORT_LIST, entry);
    // Comes after the selection, because selecting -1 empties the edit of a Win32 combo box.
    if (entry < 0) c.setText(IDC_PORT_LIST, name);
    return at >= 0;
}

void openPort(CfgPageState& s, CfgPageControls& c, CfgPageLink& link) {
    // Nothing on the page changes until the port is open, so after a failure the user can pick
    // another port at once.
    if (!link.open(portPath(c).c_str())) {
        c.message(CFG_TEXT_OPEN_FAILED, nullptr);
        return;
    }
    // Emptied before the request goes out, so that what the page shows later comes from the new
    // reply.
    if (isConfigPage(s.kind)) clearForRequest(s, c);
    s.portOpen = true;
    link.sendRequest();
    // sendRequest has armed the reply wait; the timer's ticks count it down.
    c.startTimer();
    c.setText(IDC_PORT_BUTTON, CFG_TEXT_CLOSE);
    c.enable(IDC_PORT_LIST, false);
}

}  // namespace

// Fills the port list at the first init only; later ones keep its entries, which
// cfgPagePortDropDown renews, and go back to the first.
void cfgPortPageInit(CfgPageState& s, CfgPageControls& c, CfgPageLink& link) {
    ++s.inits;
    c.becomeCurrentPage();
    s.portOpen = false;
    if (!s.listsFilled) {
        addPorts(c, link.listPorts());
        s.listsFilled = true;
    }
    c.listSelect(IDC_PORT_LIST, 0);
}

// Shows one reply on the page. The port is opened early, but a failure is dealt with only at the
// end: the page is filled and enabled as if the port were open, and closePort then disables it
// with the record still visible.
void cfgConfigPageInit(CfgPageState& s, CfgPageControls& c, CfgPageLink& link,
                       const DeviceInfo& info) {
    // Counted before anything else, so that cfgPageNoAnswer can tell that a reply came while its
    // box was open.
    ++s.inits;
    s.replyKind = info.kind;
    c.becomeCurrentPage();
    const std::vector<std::string> ports = link.listPorts();
    if (!s.listsFilled) addPorts(c, ports);
    // The port that was asked, by name: a device plugged in since the list
    // was taken moves the others to other places in it.
    const bool listed = showPort(c, ports, info.portName);
    // portPath reads the name that showPort has just put into the list, so the two calls must keep
    // this order.
    const bool opened = link.open(portPath(c).c_str());
    s.portOpen = true;
    c.startTimer();
    c.enable(IDC_PORT_LIST, false);

    const RecordFields f = storedFields(s, info);
    c.setText(IDC_VERSION, f.versionText);
    c.setText(IDC_PORT_BUTTON, CFG_TEXT_CLOSE);

    if (isWifi(s.kind)) {
        c.setText(IDC_WIFI_NAME, f.wifiName);
        // Masked at every reply, as the device password is.
        setMasked(s, c, *findEye(IDC_WIFI_EYE), true);
        c.setText(IDC_WIFI_PASSWORD, f.wifiPassword);
        for (int id : {IDC_WIFI_NAME, IDC_WIFI_PASSWORD, IDC_WIFI_EYE, IDC_DHCP})
            c.enable(id, true);
    }
    // In this case the mask and the gateway are not written, only disabled.
    if (isWifi(s.kind) && f.dhcp != 0) {
        // The reader takes its address by DHCP: the address it reports, not editable.
        c.setChecked(IDC_DHCP, true);
        c.setAddress(IDC_IP_ADDRESS, f.ipAddress);
        for (int id : ADDRESS_IDS) c.enable(id, false);
    } else {
        if (isWifi(s.kind)) c.setChecked(IDC_DHCP, false);
        c.setAddress(IDC_IP_ADDRESS, f.ipAddress);
        c.setAddress(IDC_SUBNET_MASK, f.subnetMask);
        c.setAddress(IDC_GATEWAY, f.gateway);
        for (int id : ADDRESS_IDS) c.enable(id, true);
    }

    RateList lists[3];
    const int rates = rateLists(s.kind, lists);
    for (int i = 0; i < rates; ++i) {
        if (!s.listsFilled) addRates(c, lists[i].id);
        // Selected after the list has its entries; on the first init they are added just above.
        c.listSelect(lists[i].id, cfgBaudSelection(f.*lists[i].field));
    }
    if (hasSecondAntenna(s.kind)) c.setChecked(IDC_DUAL_ANTENNA, f.dualAntenna != 0);
    for (int i = 0; i < rates; ++i) c.enable(lists[i].id, true);
    if (hasSecondAntenna(s.kind)) {
        c.enable(IDC_DUAL_ANTENNA, true);
        c.enable(IDC_DUAL_WARNING, true);
    }

    if (!s.listsFilled) {
        c.listAdd(IDC_MODE, CFG_TEXT_MODE_WAIT);
        c.listAdd(IDC_MODE, CFG_TEXT_MODE_CONNECT);
        // Set only here, because the ports, the rates and the modes all test the same flag; set
        // earlier, it would leave the later lists empty.
        s.listsFilled = true;
    }
    // A stored mode of 2 or more selects nothing, but the test below still takes it as connect
    // mode and shows the platform controls.
    c.listSelect(IDC_MODE, f.connectMode <= 1 ? f.connectMode : -1);
    c.enable(IDC_MODE, true);
    c.show(IDC_DEVICE_LABEL, true);
    c.show(IDC_DEVICE, true);
    c.enable(IDC_DEVICE, true);
    if (f.connectMode != 0) {
        fillConnectMode(s, c, f);
    } else {
        // The platform set stays as the last open left it: hidden.
        fillWaitMode(c, cfgShowsDeviceIdAtInit(s.kind, info.version) ? f.deviceId : 0);
    }
    for (int id : {IDC_DEVICE_PASSWORD, IDC_EYE, IDC_PLATFORM_IP, IDC_PLATFORM_PORT, IDC_APPLY})
        c.enable(id, true);
    if (!opened) {
        // What the reply showed stays, closed, until a port is opened again.
        closePort(s, c, link);
        c.message(listed ? CFG_TEXT_OPEN_FAILED : CFG_TEXT_PORT_GONE, nullptr);
    }
}

void cfgPagePortButton(CfgPageState& s, CfgPageControls& c, CfgPageLink& link) {
    if (s.portOpen) {
        closePort(s, c, link);
    } else {
        openPort(s, c, link);
    }
}

// Does nothing on a closed page, so it may be called without knowing the port's state.
void cfgPageClosePort(CfgPageState& s, CfgPageControls& c, CfgPageLink& link) {
    if (s.portOpen) closePort(s, c, link);
}

void cfgPageTick(CfgPageLink& link) { link.tick(); }

void cfgPageNoAnswer(CfgPageState& s, CfgPageControls& c, CfgPageLink& link) {
    // Taken before the modal box: if it is 4 here and 5 after the box, a reply has filled the page
    // meanwhile.
    const unsigned inits = s.inits;
    c.message(CFG_TEXT_NO_ANSWER, nullptr);
    // A reply that came while the box was open has reopened the port for
    // the page it filled; that port stays open.
    if (s.inits == inits) cfgPageClosePort(s, c, link);
}

void cfgPageModeList(CfgPageState& s, CfgPageControls& c, const DeviceInfo& info) {
    // Every notification refills from the stored reply, whatever was typed.
    const RecordFields f = storedFields(s, info);
    if (c.listSelection(IDC_MODE) != 0) {
        fillConnectMode(s, c, f);
    } else {
        // Shows the stored id without the version test that the init makes.
        fillWaitMode(c, f.deviceId);
        showPlatformSet(c, false);
    }
}

void cfgPageEye(CfgPageState& s, CfgPageControls& c, int eyeId) {
    const Eye* e = findEye(eyeId);
    // Ignores ids that are no eye, and the Wi-Fi eye on pages without Wi-Fi controls.
    if (!e || (e->id == IDC_WIFI_EYE && !isWifi(s.kind))) return;
    setMasked(s, c, *e, !(s.*e->masked));
    // Written back so that the edit redraws in its new form.
    c.setText(e->edit, c.text(e->edit, e->maxChars));
}

bool cfgEyeMasked(const CfgPageState& s, int eyeId) {
    const Eye* e = findEye(eyeId);
    // An unknown id counts as masked.
    return e ? s.*e->masked : true;
}

// Ticking the box empties and disables the three addresses. Clearing it enables them again but
// does not bring the old ones back; they have to be typed or read from the reader anew.
void cfgPageDhcp(CfgPageState& s, CfgPageControls& c) {
    if (!isWifi(s.kind)) return;
    const bool dhcp = c.checked(IDC_DHCP);
    for (int id : ADDRESS_IDS) {
        c.enable(id, !dhcp);
        if (dhcp) c.clearAddress(id);
    }
}

namespace {

// Apply reads more of an edit than the record takes, so that a text too long
// for its field is refused rather than cut.
constexpr size_t EDIT_READ = 255;

// The typed text edits of the page in its order, with their fields.
struct TypedEdit {
    int id;
    const char* field;
};

}  // namespace

// Reads only what the current mode and kind use; the other fields of v keep their initial values.
// IDC_DEVICE serves two fields: the device name in connect mode, the device id in wait mode.
PageValues cfgPageValues(const CfgPageState& s, CfgPageControls& c) {
    PageValues v;
    v.pageKind = s.kind;
    v.modeSelection = c.listSelection(IDC_MODE);
    const bool connects = v.modeSelection != 0;
    if (connects) {
        v.platformIp = c.address(IDC_PLATFORM_IP);
        v.platformPort = c.text(IDC_PLATFORM_PORT, EDIT_READ);
        v.deviceName = c.text(IDC_DEVICE, EDIT_READ);
        v.devicePassword = c.text(IDC_DEVICE_PASSWORD, EDIT_READ);
    }
    if (isWifi(s.kind)) v.dhcp = c.checked(IDC_DHCP);
    if (!v.dhcp) {
        v.ipAddress = c.address(IDC_IP_ADDRESS);
        v.subnetMask = c.address(IDC_SUBNET_MASK);
        v.gateway = c.address(IDC_GATEWAY);
    }
    switch (s.kind) {
        case KIND_RS485:
            v.rs485Baud = c.listSelection(IDC_RS485_BAUD);
            v.antenna0Baud = c.listSelection(IDC_ANTENNA0_BAUD);
            v.antenna1Baud = c.listSelection(IDC_ANTENNA1_BAUD);
            v.dualAntenna = c.checked(IDC_DUAL_ANTENNA);
            break;
        case KIND_SINGLE_ANTENNA:
            // The same crossing as in rateLists: the list labelled for antenna 0 holds the rate of
            // antenna 1. Both places have to change together.
            v.antenna1Baud = c.listSelection(IDC_ANTENNA0_BAUD);
            break;
        case KIND_WIFI:
            v.antenna0Baud = c.listSelection(IDC_ANTENNA0_BAUD);
            v.antenna1Baud = c.listSelection(IDC_ANTENNA1_BAUD);
            v.dualAntenna = c.checked(IDC_DUAL_ANTENNA);
            v.wifiName = c.text(IDC_WIFI_NAME, EDIT_READ);
            v.wifiPassword = c.text(IDC_WIFI_PASSWORD, EDIT_READ);
            break;
    }
    if (!connects) v.deviceId = c.text(IDC_DEVICE, EDIT_READ);
    return v;
}

std::string cfgPageTextRefused(const CfgPageState& s, CfgPageControls& c) {
    const bool connects = c.listSelection(IDC_MODE) != 0;
    // An id of 0 marks an edit that this mode or page does not use, and the loop passes over it.
    const TypedEdit edits[] = {{connects ? IDC_DEVICE : 0, "deviceName"},
                               {connects ? IDC_DEVICE_PASSWORD : 0, "devicePassword"},
                               {isWifi(s.kind) ? IDC_WIFI_NAME : 0, "wifiName"},
                               {isWifi(s.kind) ? IDC_WIFI_PASSWORD : 0, "wifiPassword"}};
    for (const TypedEdit& e : edits) {
        if (e.id == 0) continue;
        // Looks at the UTF-8 text, because in the code page text a character the code page lacks
        // has already been lost. 0 means the whole text fits; otherwise the first edit in page
        // order that fails is the one reported.
        if (const char32_t ch = textOutsideWire(c.textUtf8(e.id)))
            return cfgTextOutsideWire(e.field, ch);
    }
    return "";
}

// Sends the page as a record once the reader's kind, the values and the characters have passed, in
// that order. The first failure shows one box and ends the call with nothing sent.
void cfgPageApply(CfgPageState& s, CfgPageControls& c, CfgPageLink& link, const WaitLogin& login) {
    if (s.replyKind != uint32_t(s.kind)) {
        c.message(CFG_TEXT_OTHER_KIND, nullptr);
        return;
    }
    const PageValues v = cfgPageValues(s, c);
    if (const char* fault = cfgCheckPage(v)) {
        c.message(fault, nullptr);
        return;
    }
    const std::string outside = cfgPageTextRefused(s, c);
    if (!outside.empty()) {
        c.message(outside.c_str(), nullptr);
        return;
    }
    uint8_t record[CFG_RECORD_AREA];
    const size_t size = cfgWriteRecord(v, login, record);
    // A size of 0 means that no record was written; the call then ends without a box.
    if (size == 0) return;
    link.sendFrame(record, int(size));
}

// One login for the whole program, made at the first call. Callers get a reference, so a change
// made through it is seen by later callers.
WaitLogin& cfgWaitLogin() {
    static WaitLogin login;
    return login;
}

void cfgPagePortDropDown(CfgPageState& s, CfgPageControls& c, CfgPageLink& link) {
    (void)s;
    // Read before the list is cleared, which would lose it. Text typed without a selection counts
    // as nothing chosen.
    const std::string chosen = c.listSelection(IDC_PORT_LIST) >= 0 ? c.text(IDC_PORT_LIST, 31) : "";
    c.listClear(IDC_PORT_LIST);
    addPorts(c, link.listPorts());
    // Found by name because places shift: with COM1, COM3 and COM7 listed and COM7 chosen,
    // removing COM3 moves it from index 2 to 1.
    const int at = chosen.empty() ? -1 : c.listFind(IDC_PORT_LIST, chosen);
    // A port gone since is replaced by the first, as at the start.
    c.listSelect(IDC_PORT_LIST, at >= 0 ? at : 0);
}

// Starts from the reader's reply and replaces the kind and the page values, so other settings
// taken from the reply are carried through.
ReaderSettings cfgPageSettings(const CfgPageState& s, CfgPageControls& c, const DeviceInfo& info) {
    ReaderSettings r = readerSettingsFromInfo(info);
    const PageValues reported = r.page;
    PageValues v = cfgPageValues(s, c);
    // What the mode hides stays as the reader reported it.
    if (v.modeSelection != 0) {
        v.deviceId = reported.deviceId;
    } else {
        v.deviceName = reported.deviceName;
        v.devicePassword = reported.devicePassword;
        v.platformIp = reported.platformIp;
        v.platformPort = reported.platformPort;
    }
    // With DHCP the page shows the reader's address alone.
    if (v.dhcp) v.ipAddress = c.address(IDC_IP_ADDRESS);
    r.kind = uint32_t(s.kind);
    r.page = v;
    return r;
}

// Puts given values into the controls, the reverse of cfgPageValues. It sets the visibility of the
// platform set and the enabling of the addresses itself, without going through the mode and DHCP
// handlers. The port and the timer are left alone.
void cfgPageShow(CfgPageState& s, CfgPageControls& c, const PageValues& values) {
    // A copy, because pageRate hands out pointers to non-const fields.
    PageValues v = values;
    c.listSelect(IDC_MODE, v.modeSelection);
    if (v.modeSelection != 0) {
        c.setText(IDC_DEVICE_LABEL, CFG_TEXT_DEVICE_NAME);
        c.setText(IDC_DEVICE, v.deviceName);
        c.setText(IDC_DEVICE_PASSWORD, v.devicePassword);
        showAddress(c, IDC_PLATFORM_IP, v.platformIp);
        c.setText(IDC_PLATFORM_PORT, v.platformPort);
        showPlatformSet(c, true);
    } else {
        c.setText(IDC_DEVICE_LABEL, CFG_TEXT_DEVICE_ID);
        c.setText(IDC_DEVICE, v.deviceId);
        showPlatformSet(c, false);
    }
    // Off the Wi-Fi page this is false whatever the values say, so the addresses there are shown
    // and stay editable.
    const bool dhcp = isWifi(s.kind) && v.dhcp;
    if (isWifi(s.kind)) {
        c.setChecked(IDC_DHCP, dhcp);
        c.setText(IDC_WIFI_NAME, v.wifiName);
        c.setText(IDC_WIFI_PASSWORD, v.wifiPassword);
    }
    showAddress(c, IDC_IP_ADDRESS, v.ipAddress);
    showAddress(c, IDC_SUBNET_MASK, dhcp ? CfgIpEntry{} : v.subnetMask);
    showAddress(c, IDC_GATEWAY, dhcp ? CfgIpEntry{} : v.gateway);
    for (int id : ADDRESS_IDS) c.enable(id, !dhcp);
    RateList lists[3];
    for (int i = 0, n = rateLists(s.kind, lists); i < n; ++i)
        c.listSelect(lists[i].id, *pageRate(v, s.kind, i));
    if (hasSecondAntenna(s.kind)) c.setChecked(IDC_DUAL_ANTENNA, v.dualAntenna);
}
