#include "controlPage_win32.h"

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "detailsDialog_win32.h"
#include "loginSettings.h"  // clipGbk
#include "netLink.h"
#include "pageLink.h"
#include "resourceIds.h"
#include "settingsFile_win32.h"
#include "shell_win32.h"
#include "tagRegistry.h"
#include "tagTable_win32.h"

namespace {

// pictureOld is the bitmap the memory DC came with; it goes back in before the DC and the picture
// are deleted.
struct Page {
    HWND hwnd = nullptr;
    PageState state;
    HDC pictureDc = nullptr;
    HBITMAP picture = nullptr;
    HGDIOBJ pictureOld = nullptr;
    int pictureWidth = 0;
    int pictureHeight = 0;
    PageBrushes brushes = {};
    // Edit boxes with a byte limit (limitText) and their limits.
    std::vector<std::pair<int, size_t>> limits;
};
Page page;

// The control's text in the ANSI code page, however long.
std::string wholeText(HWND box) {
    const int n = GetWindowTextLengthA(box);
    if (n <= 0) return std::string();
    // The reported length can exceed the real one when two-byte characters are involved, so it
    // only sizes the buffer, with one byte for the terminator. The count GetWindowTextA returns
    // then sets the true size.
    std::string text(size_t(n) + 1, '\0');
    text.resize(GetWindowTextA(box, &text[0], n + 1));
    return text;
}

// Cuts the box's text to its limit on a whole character; the box's own limit
// counts characters where a two-byte character counts once.
void keepWithinLimit(HWND dlg, int id) {
    for (const auto& [limited, maxBytes] : page.limits) {
        if (limited != id) continue;
        HWND box = GetDlgItem(dlg, id);
        const std::string text = wholeText(box);
        if (text.size() <= maxBytes) return;
        // With a limit of 31, sixteen two-byte characters make 32 bytes and are cut to fifteen, 30
        // bytes.
        const std::string cut = clipGbk(text, maxBytes);
        // Setting the text can raise EN_CHANGE and enter this function again; by then the text
        // fits, so the size test above ends the recursion.
        SetWindowTextA(box, cut.c_str());
        // New text puts the caret at the start, so it is moved to the end for typing to go on.
        SendMessageA(box, EM_SETSEL, cut.size(), cut.size());
        return;
    }
}

bool isIpAddressControl(HWND control) {
    char cls[32] = {};
    GetClassNameA(control, cls, sizeof cls);
    return lstrcmpiA(cls, WC_IPADDRESSA) == 0;
}

// The page logic's view of the dialog's controls.
class DialogControls : public PageControls {
  public:
    explicit DialogControls(HWND dlg) : dlg_(dlg) {}
    std::string text(int id, size_t maxBytes) override {
        return clipGbk(wholeText(GetDlgItem(dlg_, id)), maxBytes);  // never half a character
    }
    void limitText(int id, size_t maxBytes) override {
        // The limit must be in page.limits before keepWithinLimit looks it up. That call trims
        // text already in the box, which EM_LIMITTEXT leaves alone. If an id is added twice, the
        // first entry wins.
        page.limits.emplace_back(id, maxBytes);
        SendDlgItemMessageA(dlg_, id, EM_LIMITTEXT, maxBytes, 0);
        keepWithinLimit(dlg_, id);
    }
    void setText(int id, const char* text) override {
        // An IP address control shows its fields only when given an address.
        unsigned a, b, c, d;
        char tail;
        if (isIpAddressControl(GetDlgItem(dlg_, id)) &&
            std::sscanf(text, "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a < 256 && b < 256 &&
            c < 256 && d < 256) {
            SendDlgItemMessageA(dlg_, id, IPM_SETADDRESS, 0, MAKEIPADDRESS(a, b, c, d));
            return;
        }
        SetDlgItemTextA(dlg_, id, text);
    }
    void enable(int id, bool on) override { EnableWindow(GetDlgItem(dlg_, id), on); }
    bool checked(int id) override { return IsDlgButtonChecked(dlg_, id) == BST_CHECKED; }
    void setChecked(int id, bool on) override {
        CheckDlgButton(dlg_, id, on ? BST_CHECKED : BST_UNCHECKED);
    }
    void message(const PageMessage& m) override {
        MessageBoxA(dlg_, m.text, m.caption, m.infoIcon ? MB_OK | MB_ICONINFORMATION : MB_OK);
    }
    // The ticks reach pageProc as WM_TIMER. Starting again with the same window and id replaces
    // the running timer instead of adding a second.
    void startTimer() override { SetTimer(dlg_, IDT_PAGE_TICK, 1000, nullptr); }
    void stopTimer() override { KillTimer(dlg_, IDT_PAGE_TICK); }

  private:
    HWND dlg_;
};

// Keeps the bitmap selected in a memory DC for the page's life, so a background paint needs no
// loading, just one StretchBlt.
void loadPicture(HWND dlg) {
    page.picture = static_cast<HBITMAP>(
        LoadImageA(shellInstance(), MAKEINTRESOURCEA(IDB_PAGE_BACKGROUND), IMAGE_BITMAP, 0, 0, 0));
    HDC dc = GetDC(dlg);
    page.pictureDc = CreateCompatibleDC(dc);
    ReleaseDC(dlg, dc);
    page.pictureOld = SelectObject(page.pictureDc, page.picture);
    BITMAP bm = {};
    GetObjectA(page.picture, sizeof bm, &bm);
    page.pictureWidth = bm.bmWidth;
    page.pictureHeight = bm.bmHeight;
}

// The picture is deselected first, because GDI does not delete a bitmap that is still selected
// into a DC. Handles are cleared at the end, so a second call finds nothing to free.
void releasePainting() {
    if (page.pictureDc) {
        SelectObject(page.pictureDc, page.pictureOld);
        DeleteDC(page.pictureDc);
    }
    if (page.picture) DeleteObject(page.picture);
    for (HBRUSH b :
         {page.brushes.header, page.brushes.alarm, page.brushes.normal, page.brushes.face}) {
        if (b) DeleteObject(b);
    }
    page.pictureDc = nullptr;
    page.picture = nullptr;
    page.brushes = {};
}

BOOL initDialog(HWND dlg) {
    page.hwnd = dlg;
    page.state = PageState{};
    page.limits.clear();
    loadPicture(dlg);
    INITCOMMONCONTROLSEX icc = {sizeof icc, 0xFF};
    InitCommonControlsEx(&icc);
    tagRegistryInit();
    netStartup();
    tagTableSetup(dlg);
    DialogControls controls(dlg);
    page.brushes.header = CreateSolidBrush(RGB(200, 200, 200));
    page.brushes.alarm = CreateSolidBrush(RGB(255, 0, 0));
    page.brushes.normal = CreateSolidBrush(RGB(255, 255, 255));
    page.brushes.face = CreateSolidBrush(RGB(240, 240, 240));
    pageInitControls(page.state, controls, *shellRole().page);
    // Must follow pageInitControls, or the defaults would overwrite the remembered values.
    pageSettingsApply(settingsLoad(shellRole().program), controls, *shellRole().page);
    return TRUE;
}

// A Start that opened the link: its inputs are the ones to offer next time.
void rememberInputs(PageControls& controls) {
    const char* program = shellRole().program;
    // Loads the file before changing it, because saving replaces it whole: the window place kept
    // there would otherwise be lost.
    ToolSettings s = settingsLoad(program);
    pageSettingsTake(s, controls, *shellRole().page);
    settingsSave(program, s);
}

void command(HWND dlg, int id) {
    DialogControls controls(dlg);
    switch (id) {
        case IDC_START: {
            const bool wasRunning = page.state.running;
            pageStartStop(page.state, controls, *shellRole().page);
            if (!wasRunning && page.state.running) rememberInputs(controls);
            break;
        }
        case IDC_CALL:
            pageCallButton(page.state, controls);
            break;
        case IDC_SMS_SEND:
            pageSmsButton(controls);
            break;
        case IDC_DETAILS:
            detailsDialogShow(GetParent(dlg));
            break;
        case IDC_NEXT_PAGE:
            tagRegistryNextPage(pageLink().loggedIn());
            break;
        case IDC_PREV_PAGE:
            tagRegistryPrevPage(pageLink().loggedIn());
            break;
    }
}

bool isEdit(HWND control) {
    char cls[16] = {};
    GetClassNameA(control, cls, sizeof cls);
    return lstrcmpiA(cls, "Edit") == 0;
}

// Paints the stretched picture while answering the colour query, then returns a hollow stock
// brush, so the background fill that follows leaves the picture standing.
INT_PTR paintBackground(HWND dlg, HDC dc) {
    RECT rc;
    GetClientRect(dlg, &rc);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, rc.right - rc.left, rc.bottom - rc.top, page.pictureDc, 0, 0,
               page.pictureWidth, page.pictureHeight, SRCCOPY);
    return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
}

INT_PTR CALLBACK pageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            return initDialog(dlg);
        case WM_COMMAND:
            if (HIWORD(wParam) == EN_CHANGE) keepWithinLimit(dlg, LOWORD(wParam));
            if (tagTableNotify(LOWORD(wParam), HIWORD(wParam))) return TRUE;
            // The control id alone decides, whatever the notification.
            command(dlg, LOWORD(wParam));
            return TRUE;
        case WM_TIMER:
            if (wParam == IDT_PAGE_TICK) {
                pageTick(page.state);
                DialogControls controls(dlg);
                pageShowLinkStatus(page.state, controls, *shellRole().page);
            }
            return TRUE;
        case WM_CTLCOLORDLG:
            return paintBackground(dlg, reinterpret_cast<HDC>(wParam));
        case WM_CTLCOLORSTATIC:
            // Disabled edits ask here too; they keep the default colours.
            if (isEdit(reinterpret_cast<HWND>(lParam))) return FALSE;
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<INT_PTR>(page.brushes.face);
        case WM_CTLCOLORBTN:
            return reinterpret_cast<INT_PTR>(page.brushes.face);
        case WM_DRAWITEM:
            tagTableDraw(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_DESTROY:
            tagTableRelease();
            releasePainting();
            page.hwnd = nullptr;
            PostQuitMessage(0);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

HWND controlPageCreate(HWND main) {
    // The dialing page's template holds an IP address control.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_INTERNET_CLASSES};
    InitCommonControlsEx(&icc);
    return CreateDialogParamA(shellInstance(), MAKEINTRESOURCEA(IDD_CONTROL_PAGE), main, pageProc,
                              0);
}

HWND controlPageWindow() { return page.hwnd; }
const PageState& controlPageState() { return page.state; }
// A live reference: the brushes are null before initDialog has made them and again after
// WM_DESTROY.
const PageBrushes& controlPageBrushes() { return page.brushes; }
