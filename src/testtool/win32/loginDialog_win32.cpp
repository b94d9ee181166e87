#include "loginDialog_win32.h"

#include <string>

#include "centreOver_win32.h"
#include "guiBasics_win32.h"
#include "loginSettings.h"
#include "resourceIds.h"
#include "shell_win32.h"

namespace {

std::string itemText(HWND dlg, int id) { return guiItemText(dlg, id, 63); }

INT_PTR CALLBACK loginProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            guiCentreOver(dlg, GetWindow(dlg, GW_OWNER));
            SendDlgItemMessageA(dlg, IDC_LOGIN_NAME, EM_LIMITTEXT, LOGIN_FIELD_MAX, 0);
            SendDlgItemMessageA(dlg, IDC_LOGIN_PASSWORD, EM_LIMITTEXT, LOGIN_FIELD_MAX, 0);
            SetDlgItemTextA(dlg, IDC_LOGIN_NAME, loginSettingsName().c_str());
            // Masked field: the password is never shown in clear.
            SetDlgItemTextA(dlg, IDC_LOGIN_PASSWORD, loginSettingsPassword().c_str());
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                const std::string name = itemText(dlg, IDC_LOGIN_NAME);
                const PageMessage m = loginSettingsCheck(name);
                if (m.refused()) {
                    // The dialog stays, with what was typed, for a fix.
                    MessageBoxA(dlg, m.text, m.caption, MB_OK);
                    return TRUE;
                }
                loginSettingsSet(name, itemText(dlg, IDC_LOGIN_PASSWORD));
                SetDlgItemTextA(dlg, IDC_LOGIN_PASSWORD, "");
                EndDialog(dlg, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                SetDlgItemTextA(dlg, IDC_LOGIN_PASSWORD, "");
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            break;
    }
    return FALSE;
}

}  // namespace

void loginDialogShow(HWND owner) {
    DialogBoxParamA(shellInstance(), MAKEINTRESOURCEA(IDD_LOGIN_SETTINGS), owner, loginProc, 0);
}
