#include "cfgPages_win32.h"

#include <commctrl.h>

#include <string>

#include "cfgPageLogic.h"
#include "cfgResourceIds.h"
#include "cfgShellRules.h"
#include "cfgShellState_win32.h"
#include "guiBasics_win32.h"

namespace {

// One page window of each kind at a time; cfgPageCreate starts it afresh.
struct PageWindow {
    CfgPageState state;
    HWND hwnd = nullptr;
    HBITMAP eyeVisible = nullptr;
    HBITMAP eyeMasked = nullptr;
    bool destroyed = false;
};
// Indexed by reader kind, with 0 for the port page; PROCS uses the same order.
PageWindow pages[4];

// The page behaviour's view of the dialog's controls.
class DialogControls : public CfgPageControls {
  public:
    DialogControls(HWND dlg, PageWindow& page) : dlg_(dlg), page_(page) {}

    std::string text(int id, size_t maxChars) override {
        std::string buf(maxChars + 1, '\0');
        const UINT n = GetDlgItemTextA(dlg_, id, &buf[0], int(maxChars + 1));
        buf.resize(n);
        return buf;
    }
    void setText(int id, const std::string& text) override {
        SetDlgItemTextA(dlg_, id, text.c_str());
    }
    std::string textUtf8(int id) override {
        const HWND edit = GetDlgItem(dlg_, id);
        std::wstring w(size_t(GetWindowTextLengthW(edit)) + 1, L'\0');
        w.resize(size_t(GetWindowTextW(edit, &w[0], int(w.size()))));
        if (w.empty()) return "";
        const int n =
            WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
        std::string out(size_t(n > 0 ? n : 0), '\0');
        if (n > 0)
            WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), &out[0], n, nullptr, nullptr);
        return out;
    }
    void enable(int id, bool on) override { EnableWindow(GetDlgItem(dlg_, id), on); }
    void show(int id, bool on) override {
        ShowWindow(GetDlgItem(dlg_, id), on ? SW_SHOW : SW_HIDE);
    }
    bool checked(int id) override { return IsDlgButtonChecked(dlg_, id) == BST_CHECKED; }
    void setChecked(int id, bool on) override {
        CheckDlgButton(dlg_, id, on ? BST_CHECKED : BST_UNCHECKED);
    }
    void listAdd(int id, const std::string& entry) override {
        SendDlgItemMessageA(dlg_, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    void listSelect(int id, int index) override {
        SendDlgItemMessageA(dlg_, id, CB_SETCURSEL, WPARAM(index), 0);
    }
    int listSelection(int id) override {
        return int(SendDlgItemMessageA(dlg_, id, CB_GETCURSEL, 0, 0));
    }
    void listClear(int id) override { SendDlgItemMessageA(dlg_, id, CB_RESETCONTENT, 0, 0); }
    int listFind(int id, const std::string& entry) override {
        const LRESULT at = SendDlgItemMessageA(dlg_, id, CB_FINDSTRINGEXACT, WPARAM(-1),
                                               reinterpret_cast<LPARAM>(entry.c_str()));
        return at == CB_ERR ? -1 : int(at);
    }
    CfgIpEntry address(int id) override {
        DWORD packed = 0;
        CfgIpEntry e;
        e.filledFields = int(
            SendDlgItemMessageA(dlg_, id, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&packed)));
        e.ip.octet[0] = FIRST_IPADDRESS(packed);
        e.ip.octet[1] = SECOND_IPADDRESS(packed);
        e.ip.octet[2] = THIRD_IPADDRESS(packed);
        e.ip.octet[3] = FOURTH_IPADDRESS(packed);
        return e;
    }
    void setAddress(int id, const CfgIp& ip) override {
        const uint8_t* o = ip.octet;
        SendDlgItemMessageA(dlg_, id, IPM_SETADDRESS, 0, MAKEIPADDRESS(o[0], o[1], o[2], o[3]));
    }
    void clearAddress(int id) override { SendDlgItemMessageA(dlg_, id, IPM_CLEARADDRESS, 0, 0); }
    void setPasswordChar(int id, char c) override {
        SendDlgItemMessageA(dlg_, id, EM_SETPASSWORDCHAR, WPARAM(uint8_t(c)), 0);
    }
    void setEyePicture(int id, bool masked) override {
        HWND eye = GetDlgItem(dlg_, id);
        SendMessageA(eye, BM_SETIMAGE, IMAGE_BITMAP,
                     reinterpret_cast<LPARAM>(masked ? page_.eyeMasked : page_.eyeVisible));
        InvalidateRect(eye, nullptr, FALSE);  // drawn by the page from its masked flag
    }
    void startTimer() override { SetTimer(dlg_, IDT_REPLY, 1000, nullptr); }
    void stopTimer() override { KillTimer(dlg_, IDT_REPLY); }
    void message(const char* text, const char* caption) override {
        MessageBoxA(dlg_, text, caption, MB_OK | MB_ICONINFORMATION);
    }
    void becomeCurrentPage() override { cfgShellSetCurrentPage(dlg_); }

  private:
    HWND dlg_;
    PageWindow& page_;
};

void loadEyes(PageWindow& page) {
    // Runs for each message of a configuration page, so it has to return at once when the bitmaps
    // exist. The destroyed flag matters because messages still arrive after WM_DESTROY, and
    // loading again then would leave bitmaps that nothing deletes.
    if (page.destroyed || page.eyeMasked) return;
    page.eyeMasked = LoadBitmapA(cfgShellInstance(), MAKEINTRESOURCEA(IDB_EYE_MASKED));
    page.eyeVisible = LoadBitmapA(cfgShellInstance(), MAKEINTRESOURCEA(IDB_EYE_VISIBLE));
}

void drawEye(const PageWindow& page, const DRAWITEMSTRUCT& item) {
    HDC mem = CreateCompatibleDC(item.hDC);
    const bool masked = cfgEyeMasked(page.state, int(item.CtlID));
    HGDIOBJ old = SelectObject(mem, masked ? page.eyeMasked : page.eyeVisible);
    // The picture's place and size are pixels at 96 DPI, grown as the button is.
    StretchBlt(item.hDC, guiScaled(11), guiScaled(11), guiScaled(26), guiScaled(17), mem, 0, 0, 26,
               17, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void onCommand(int kind, PageWindow& page, DialogControls& c, int id, int code) {
    CfgPageState& s = page.state;
    // The port list reacts only to being opened; its other notifications match no case further
    // down.
    if (id == IDC_PORT_LIST && code == CBN_DROPDOWN) {
        cfgPagePortDropDown(s, c, cfgSerialLink());
        return;
    }
    if (id == IDC_PORT_BUTTON) {
        cfgPagePortButton(s, c, cfgSerialLink());
        return;
    }
    // The port page has only the port controls, so the cases below can rely on a configuration
    // page.
    if (kind == KIND_PORT_PAGE) return;
    switch (id) {
        case IDC_APPLY:
            cfgPageApply(s, c, cfgSerialLink(), cfgWaitLogin());
            break;
        case IDC_MODE:
            cfgPageModeList(s, c, cfgShellDeviceInfo());
            break;
        case IDC_EYE:
        case IDC_WIFI_EYE:
            cfgPageEye(s, c, id);
            break;
        case IDC_DHCP:
            cfgPageDhcp(s, c);
            break;
    }
}

// Handles a page's messages; only the control id of WM_COMMAND counts, so
// every notification of a control runs its handler.
template <int Kind>
INT_PTR CALLBACK pageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    PageWindow& page = pages[Kind];
    if (Kind != KIND_PORT_PAGE) loadEyes(page);
    // Built anew for each message; it holds just the handle and a reference, and whatever must
    // last lives in the slot.
    DialogControls c(dlg, page);
    switch (msg) {
        case WM_INITDIALOG:
            // shownConfigPage compares this handle with the shell's current page, so it is stored
            // before the page logic starts.
            page.hwnd = dlg;
            if (Kind == KIND_PORT_PAGE) {
                cfgPortPageInit(page.state, c, cfgSerialLink());
            } else {
                cfgConfigPageInit(page.state, c, cfgSerialLink(), cfgShellDeviceInfo());
            }
            return TRUE;
        case WM_COMMAND:
            onCommand(Kind, page, c, LOWORD(wParam), HIWORD(wParam));
            return FALSE;
        case WM_TIMER:
            if (wParam == IDT_REPLY) cfgPageTick(cfgSerialLink());
            return FALSE;
        case WM_CFG_NO_ANSWER:
            cfgPageNoAnswer(page.state, c, cfgSerialLink());
            return FALSE;
        case WM_CFG_CLOSE_PORT:
            cfgPageClosePort(page.state, c, cfgSerialLink());
            return FALSE;
        case WM_DRAWITEM:
            if (Kind == KIND_PORT_PAGE) return FALSE;
            drawEye(page, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_DESTROY:
            // The main window posts the quit message; a page may go before it.
            // A time-out box still open on the page closes nothing afterwards.
            KillTimer(dlg, IDT_REPLY);
            page.state.portOpen = false;
            if (page.eyeMasked) DeleteObject(page.eyeMasked);
            if (page.eyeVisible) DeleteObject(page.eyeVisible);
            // Cleared so that no deleted handle stays in the slot, which outlives the window.
            page.eyeMasked = page.eyeVisible = nullptr;
            page.destroyed = true;
            return FALSE;
    }
    return FALSE;
}

// The configuration page shown, or nullptr.
PageWindow* shownConfigPage() {
    HWND current = cfgShellCurrentPage();
    for (int kind = KIND_RS485; kind <= KIND_WIFI; ++kind) {
        PageWindow& p = pages[kind];
        // Slots that were never created hold a null handle, which would equal a null current page
        // without the first test.
        if (current && p.hwnd == current && !p.destroyed) return &p;
    }
    return nullptr;
}

// A dialog procedure receives no kind, so each kind gets its own instance with the number built
// in.
constexpr DLGPROC PROCS[4] = {pageProc<0>, pageProc<1>, pageProc<2>, pageProc<3>};

}  // namespace

HWND cfgPageCreate(HWND main, int kind) {
    const CfgPageEntry* e = cfgPageEntry(uint32_t(kind));
    // An unknown kind stops here, before it can index pages.
    if (!e) return nullptr;
    PageWindow& page = pages[kind];
    // The slot is reset before the window is created because WM_INITDIALOG runs inside
    // CreateDialogParamA and already uses state.kind. Any earlier window of this kind must be
    // destroyed by then, as its bitmap handles are overwritten.
    page = PageWindow{};
    page.state.kind = kind;
    return CreateDialogParamA(cfgShellInstance(), MAKEINTRESOURCEA(e->dialogTemplate), main,
                              PROCS[kind], 0);
}

bool cfgPageCurrentSettings(ReaderSettings* out) {
    PageWindow* p = shownConfigPage();
    if (!p) return false;
    DialogControls c(p->hwnd, *p);
    *out = cfgPageSettings(p->state, c, cfgShellDeviceInfo());
    return true;
}

bool cfgPageTakesValues() {
    PageWindow* p = shownConfigPage();
    return p && p->state.portOpen;
}

bool cfgPageShowValues(const PageValues& v) {
    PageWindow* p = shownConfigPage();
    // An open port is required again here, since the page can change between the menu check and
    // this call.
    if (!p || !p->state.portOpen) return false;
    DialogControls c(p->hwnd, *p);
    cfgPageShow(p->state, c, v);
    return true;
}
