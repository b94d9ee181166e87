#include "cfgLoginDialog_win32.h"

#include <string>

#include "cfgPageLogic.h"
#include "cfgResourceIds.h"
#include "cfgShellState_win32.h"
#include "guiBasics_win32.h"

namespace {

// The record's name and password fields hold 32 bytes.
constexpr int FIELD_MAX = 32;

std::string itemText(HWND dlg, int id) { return guiItemText(dlg, id, FIELD_MAX); }

INT_PTR CALLBACK loginProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            // EM_LIMITTEXT restricts what the operator enters, not what SetDlgItemTextA puts in.
            // itemText reads with the same limit.
            SendDlgItemMessageA(dlg, IDC_WAIT_LOGIN_NAME, EM_LIMITTEXT, FIELD_MAX, 0);
            SendDlgItemMessageA(dlg, IDC_WAIT_LOGIN_PASSWORD, EM_LIMITTEXT, FIELD_MAX, 0);
            SetDlgItemTextA(dlg, IDC_WAIT_LOGIN_NAME, cfgWaitLogin().waitLoginName.c_str());
            SetDlgItemTextA(dlg, IDC_WAIT_LOGIN_PASSWORD, cfgWaitLogin().waitLoginPassword.c_str());
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                cfgWaitLogin().waitLoginName = itemText(dlg, IDC_WAIT_LOGIN_NAME);
                cfgWaitLogin().waitLoginPassword = itemText(dlg, IDC_WAIT_LOGIN_PASSWORD);
                EndDialog(dlg, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            break;
    }
    return FALSE;
}

}  // namespace

void cfgWaitLoginDialog(HWND owner) {
    // Blocks until loginProc calls EndDialog. The result can be dropped because OK has already
    // stored the login by then.
    DialogBoxParamA(cfgShellInstance(), MAKEINTRESOURCEA(IDD_WAIT_LOGIN), owner, loginProc, 0);
}
