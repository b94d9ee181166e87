#include "findDialog_win32.h"

#include "centreOver_win32.h"
#include "guiBasics_win32.h"
#include "resourceIds.h"
#include "shell_win32.h"

namespace {

std::string itemText(HWND dlg, int id) { return guiItemText(dlg, id, 31); }

INT_PTR CALLBACK findProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(dlg, DWLP_USER, lParam);
            guiCentreOver(dlg, GetWindow(dlg, GW_OWNER));
            SendDlgItemMessageA(dlg, IDC_FIND_TAG, EM_LIMITTEXT, 20, 0);
            SendDlgItemMessageA(dlg, IDC_FIND_SUBSTATION, EM_LIMITTEXT, 20, 0);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                auto* out = reinterpret_cast<TagFindRequest*>(GetWindowLongPtrA(dlg, DWLP_USER));
                const PageMessage m = tagFindCheck(itemText(dlg, IDC_FIND_TAG),
                                                   itemText(dlg, IDC_FIND_SUBSTATION), out);
                if (m.refused()) {
                    MessageBoxA(dlg, m.text, m.caption, MB_OK);
                    return TRUE;
                }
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

bool findDialogAsk(HWND owner, TagFindRequest* out) {
    // Cancelling gives IDCANCEL and a dialog that cannot be created gives 0 or -1, so both come
    // back as false.
    return DialogBoxParamA(shellInstance(), MAKEINTRESOURCEA(IDD_FIND_TAG), owner, findProc,
                           reinterpret_cast<LPARAM>(out)) == IDOK;
}
