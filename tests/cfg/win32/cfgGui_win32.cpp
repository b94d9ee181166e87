/*
 * Drives the configuration window inside the test process and plays the device at the other end of
 * the serial line. Control calls look up the current page each time, so they keep working after
 * one page replaces another, and they are sent rather than posted, so the page has reacted when
 * they return. Native helpers are started through a shell that yields no handle, so their progress
 * is read from files in the test folder. Waits run through guiWaitUntil, which polls a condition
 * up to a time bound. The line's two ends, its folder and the reader program come from environment
 * variables.
 */
#include "cfgGui_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "cfgFrame.h"
#include "cfgPageLogic.h"
#include "cfgReplyWait.h"
#include "cfgResourceIds.h"
#include "cfgShell_win32.h"
#include "configRecord.h"
#include "deviceInfo.h"
#include "serial.h"

namespace {

// An unset variable and an empty one look the same to callers, which test with empty().
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A Unix path as Wine's drive Z: shows it.
std::string windowsPath(const std::string& unixPath) {
    std::string p = "Z:" + unixPath;
    for (char& c : p) {
        if (c == '/') c = '\\';
    }
    return p;
}

// Starts /bin/sh -c script as a native program; Wine gives no handle back.
bool runShell(const std::string& script) {
    // The script travels inside double quotes, so a double quote of its own has to arrive as \"
    // while single quotes pass unchanged.
    std::string cmd = "/bin/sh -c \"" + script + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // Returns as soon as the shell is started, not when the script ends. True therefore says
    // nothing about the script's success; callers wait for a file it leaves behind.
    const BOOL ok = CreateProcessA("Z:\\bin\\sh", &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &si, &pi);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
    return ok != 0;
}

bool fileExists(const std::string& windowsName) {
    return GetFileAttributesA(windowsName.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// CfgGui

CfgGui::CfgGui() {
    // Both states outlive a window, so a login typed or a reply awaited in an earlier test would
    // otherwise leak into this one.
    cfgWaitLogin() = WaitLogin{};
    cfgReplyEnd();
    main_ = cfgShellCreateMainWindow(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
    EXPECT_NE(main_, nullptr);
    // The worker threads exist now: boxes of the frame thread are caught too.
    watch_ = std::make_unique<DialogWatch>();
    guiPump(50);
}

// The watch is dropped last, so it is still in place while the window is destroyed, the port
// closes and the remaining messages are pumped.
CfgGui::~CfgGui() {
    watch_->releaseHeldBoxes();
    guiPump(100);
    if (main_) DestroyWindow(main_);
    serialClose();
    cfgReplyEnd();
    guiPump(100);
    watch_.reset();
}

HWND CfgGui::page() const { return cfgShellCurrentPage(); }

// The page is recognised by the controls it has: no Apply button means the port page, then the
// RS485 list and the WIFI name mark their kinds, and what is left is the single antenna page. No
// page at all also counts as the port page.
int CfgGui::pageKind() const {
    HWND p = page();
    if (!p || !GetDlgItem(p, IDC_APPLY)) return KIND_PORT_PAGE;
    if (GetDlgItem(p, IDC_RS485_BAUD)) return KIND_RS485;
    if (GetDlgItem(p, IDC_WIFI_NAME)) return KIND_WIFI;
    return KIND_SINGLE_ANTENNA;
}

RECT CfgGui::windowRect() const {
    RECT r = {};
    GetWindowRect(main_, &r);
    return r;
}

std::string CfgGui::text(int id) const { return windowText(GetDlgItem(page(), id)); }

void CfgGui::setText(int id, const std::string& text) { SetDlgItemTextA(page(), id, text.c_str()); }

bool CfgGui::enabled(int id) const { return IsWindowEnabled(GetDlgItem(page(), id)) != 0; }

// Reads the control's own style bit. IsWindowVisible would also ask whether every parent is
// visible.
bool CfgGui::visible(int id) const {
    return (GetWindowLongA(GetDlgItem(page(), id), GWL_STYLE) & WS_VISIBLE) != 0;
}

bool CfgGui::checked(int id) const { return IsDlgButtonChecked(page(), id) == BST_CHECKED; }

// CheckDlgButton changes the mark without notifying the page, and click() notifies without
// changing the mark, so both are needed, the mark first for the handler to read.
void CfgGui::clickCheck(int id, bool on) {
    CheckDlgButton(page(), id, on ? BST_CHECKED : BST_UNCHECKED);
    click(id);
}

// The notification goes straight to the page, so it arrives even when the control is disabled;
// tests check enabled() for that separately.
void CfgGui::click(int id) {
    SendMessageA(page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page(), id)));
}

// CB_ERR, which is -1, when nothing is selected.
int CfgGui::selection(int id) const {
    return int(SendDlgItemMessageA(page(), id, CB_GETCURSEL, 0, 0));
}

std::vector<std::string> CfgGui::entries(int id) const {
    std::vector<std::string> out;
    const int n = int(SendDlgItemMessageA(page(), id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[128] = {};
        SendDlgItemMessageA(page(), id, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
        out.push_back(buf);
    }
    return out;
}

// CB_SETCURSEL raises no CBN_SELCHANGE by itself, so the page would not notice the new entry
// without the second message.
void CfgGui::choose(int id, int index) {
    SendDlgItemMessageA(page(), id, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(page(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page(), id)));
}

std::string CfgGui::address(int id) const {
    DWORD packed = 0;
    // The control answers with the number of fields filled in. Only a wholly blank one gives "";
    // in a partly filled one the blank fields read as 0.
    const LRESULT filled =
        SendDlgItemMessageA(page(), id, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&packed));
    if (filled == 0) return "";
    char buf[20];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", unsigned(FIRST_IPADDRESS(packed)),
                  unsigned(SECOND_IPADDRESS(packed)), unsigned(THIRD_IPADDRESS(packed)),
                  unsigned(FOURTH_IPADDRESS(packed)));
    return buf;
}

void CfgGui::setAddress(int id, int a, int b, int c, int d) {
    SendDlgItemMessageA(page(), id, IPM_SETADDRESS, 0, MAKEIPADDRESS(a, b, c, d));
}

void CfgGui::clearAddress(int id) { SendDlgItemMessageA(page(), id, IPM_CLEARADDRESS, 0, 0); }

char CfgGui::passwordChar(int id) const {
    return char(SendDlgItemMessageA(page(), id, EM_GETPASSWORDCHAR, 0, 0));
}

// An exact search, because a prefix search for COM2 could stop at COM20. Unlike choose(), it does
// not report the change to the page.
bool CfgGui::selectPort(const std::string& name) {
    const LRESULT i = SendDlgItemMessageA(page(), IDC_PORT_LIST, CB_FINDSTRINGEXACT, WPARAM(-1),
                                          reinterpret_cast<LPARAM>(name.c_str()));
    if (i == CB_ERR) return false;
    SendDlgItemMessageA(page(), IDC_PORT_LIST, CB_SETCURSEL, WPARAM(i), 0);
    return true;
}

// RDW_UPDATENOW paints before the call returns, so the pixel shows the control's present state and
// not an older picture.
COLORREF CfgGui::pixel(int id, int dx, int dy) {
    HWND c = GetDlgItem(page(), id);
    RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The window's own pixels: other windows on the display cannot cover them.
    HDC dc = GetDC(c);
    const COLORREF colour = GetPixel(dc, dx, dy);
    ReleaseDC(c, dc);
    return colour;
}

void CfgGui::tick(int n) {
    for (int i = 0; i < n; ++i) SendMessageA(page(), WM_TIMER, IDT_REPLY, 0);
}

std::string toolPort() { return env("SERIAL_TEST_PORT"); }
std::string peerPort() { return env("SERIAL_TEST_PEER"); }

// Each call has its own numbered result file, so an earlier call's answer is never taken for this
// one's.
std::string addComLink(int first, int last, bool toolEnd) {
    static int links = 0;
    const std::string device = env(toolEnd ? "SERIAL_TEST_PORT_DEVICE" : "SERIAL_TEST_PEER_DEVICE");
    const std::string out = env("SERIAL_TEST_DIR") + "/link-" + std::to_string(++links);
    // ln fails on a number already in use and the loop goes on: with com20 taken, COM21 is tried
    // next. The name is written to a .tmp file, touch creates that file even when no number was
    // free, and mv then shows the finished result in one step, so the waiting side never reads a
    // half-written name.
    const std::string script =
        "for n in $(seq " + std::to_string(first) + " " + std::to_string(last) + "); do ln -s '" +
        device + "' \\\"$WINEPREFIX/dosdevices/com$n\\\" 2>/dev/null && echo COM$n >'" + out +
        ".tmp' && break; done; touch '" + out + ".tmp'; mv '" + out + ".tmp' '" + out + "'";
    if (env("WINEPREFIX").empty() || device.empty() || !runShell(script)) return "";
    const std::string done = windowsPath(out);
    if (!guiWaitUntil([&] { return fileExists(done); }, 5000)) return "";
    std::ifstream in(done);
    std::string name;
    // An empty file, meaning no free number, leaves the name "".
    std::getline(in, name);
    return name;
}

void removeComLink(const std::string& name) {
    if (name.empty()) return;
    // The links are made in lower case while the port is reported as COMn, so the name is
    // converted before the file is removed.
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    runShell("rm -f \\\"$WINEPREFIX/dosdevices/" + lower + "\\\"");
    const std::string device = "\\\\.\\" + name;
    // The shell runs on its own, so the port is probed until opening it fails. After 5 s the wait
    // ends either way.
    guiWaitUntil(
        [&] {
            HANDLE h = CreateFileA(device.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE) return true;
            CloseHandle(h);
            return false;
        },
        5000);
}

// SimReader: its files live in the line's own folder, one set per start.

namespace {

std::string simFile(int run, const char* what) {
    return env("SERIAL_TEST_DIR") + "/reader-" + std::to_string(run) + "." + what;
}

}  // namespace

bool SimReader::available() {
    return !env("READERSIM").empty() && !env("SERIAL_TEST_PEER_DEVICE").empty() &&
           !env("SERIAL_TEST_DIR").empty() && fileExists(windowsPath(env("READERSIM")));
}

SimReader::~SimReader() { stop(); }

// The shell stays behind the reader: it notes the pid, waits for the exit and only then creates
// the "stopped" file. env replaces itself with the reader, so the noted pid is the reader's own.
bool SimReader::start(int kind, int version, bool silent) {
    stop();
    static int runs = 0;
    run_ = ++runs;
    // The preload library is the tool's; the native reader does not need it.
    // The duration bounds a reader that is never stopped.
    const std::string script = "env -u LD_PRELOAD '" + env("READERSIM") + "' serial --device '" +
                               env("SERIAL_TEST_PEER_DEVICE") + "' --kind " + std::to_string(kind) +
                               " --version " + std::to_string(version) +
                               (silent ? " --silent" : "") + " --duration 120 >'" +
                               simFile(run_, "log") + "' 2>&1 & echo $! >'" + simFile(run_, "pid") +
                               "'; wait; touch '" + simFile(run_, "stopped") + "'";
    if (!runShell(script)) return false;
    // Set before the wait for the ready line, so that stop() also ends a reader that started but
    // never became ready.
    running_ = true;
    return waitForLine("ready", 10000);
}

// Does nothing when no reader runs, so start() and the destructor can call it freely. Waiting for
// the "stopped" file makes sure the old reader has let go of the line before another one opens it.
void SimReader::stop() {
    if (!running_) return;
    running_ = false;
    runShell("kill $(cat '" + simFile(run_, "pid") + "')");
    const std::string stopped = windowsPath(simFile(run_, "stopped"));
    EXPECT_TRUE(guiWaitUntil([&] { return fileExists(stopped); }, 5000))
        << "readersim did not stop";
}

std::vector<std::string> SimReader::lines() const {
    std::vector<std::string> out;
    std::ifstream in(windowsPath(simFile(run_, "log")));
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

bool SimReader::waitForLine(const std::string& prefix, int ms, std::string* found, int nth) {
    return guiWaitUntil(
        [&] {
            int seen = 0;
            for (const std::string& l : lines()) {
                // Only lines with the prefix raise the count. With nth = 2 the first match makes
                // seen 1 and is skipped, the second is returned.
                if (l.compare(0, prefix.size(), prefix) != 0 || ++seen < nth) continue;
                if (found) *found = l;
                return true;
            }
            return false;
        },
        ms);
}

// RawPeer

RawPeer::RawPeer() {
    const std::string path = "\\\\.\\" + peerPort();
    h_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                     nullptr);
    if (h_ == INVALID_HANDLE_VALUE) return;
    COMMTIMEOUTS t = {};
    t.ReadIntervalTimeout = MAXDWORD;  // a read returns at once with what is there
    t.WriteTotalTimeoutConstant = 1000;
    SetCommTimeouts(h_, &t);
    // Drops bytes an earlier test left on the line, which would otherwise be read as part of this
    // one's traffic.
    PurgeComm(h_, PURGE_RXCLEAR | PURGE_TXCLEAR);
}

RawPeer::~RawPeer() {
    if (ok()) CloseHandle(h_);
}

bool RawPeer::send(const std::vector<uint8_t>& bytes) {
    DWORD n = 0;
    return ok() && WriteFile(h_, bytes.data(), DWORD(bytes.size()), &n, nullptr) &&
           n == bytes.size();
}

// Each pass takes up to 256 bytes, so more than count may come back; when the time runs out,
// whatever arrived is returned.
std::vector<uint8_t> RawPeer::receive(size_t count, int ms) {
    std::vector<uint8_t> got;
    guiWaitUntil(
        [&] {
            uint8_t buf[256];
            DWORD n = 0;
            if (ok() && ReadFile(h_, buf, sizeof buf, &n, nullptr))
                got.insert(got.end(), buf, buf + n);
            return got.size() >= count;
        },
        ms);
    return got;
}

std::vector<uint8_t> RawPeer::infoFrame(uint8_t version, uint8_t kind,
                                        const std::vector<uint8_t>& record) {
    const std::vector<uint8_t> payload = cfgEncodeDeviceInfo("RAW PEER", kind, record);
    std::vector<uint8_t> frame(payload.size() + CFG_HEADER_SIZE);
    // The buffer is made for header plus payload, then cut to the length cfgBuildFrame reports.
    frame.resize(cfgBuildFrame(version, CFG_INFO, payload.data(), payload.size(), frame.data(),
                               frame.size()));
    return frame;
}

bool RawPeer::sendInfo(uint8_t version, uint8_t kind, size_t recordSize) {
    return send(infoFrame(version, kind, std::vector<uint8_t>(recordSize, 0)));
}

bool RawPeer::sendAck() {
    uint8_t frame[CFG_HEADER_SIZE];
    return send(std::vector<uint8_t>(
        frame, frame + cfgBuildFrame(2, CFG_SET_ACK, nullptr, 0, frame, sizeof frame)));
}
