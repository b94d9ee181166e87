/*
 * Shows the common save dialog, or passes the question to a stored callback when one is set.
 */
#include "saveDialog_win32.h"

#include <commdlg.h>

namespace {
SaveDialogAnswer answer;
}

bool saveDialogAsk(HWND owner, const char* title, const char* filter,
                   const std::string& defaultName, bool append, std::string* path) {
    if (answer) return answer(defaultName, path);
    char file[MAX_PATH] = {};
    // Copies at most MAX_PATH - 1 characters and terminates them.
    lstrcpynA(file, defaultName.c_str(), sizeof file);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = title;
    // A name typed without an extension gets the offered one.
    const size_t dot = defaultName.rfind('.');
    // Points into defaultName, which outlives the dialog call; "log.txt" offers "txt".
    if (dot != std::string::npos) ofn.lpstrDefExt = defaultName.c_str() + dot + 1;
    // OFN_NOCHANGEDIR keeps browsing from moving the process's current directory, on which
    // relative paths depend.
    ofn.Flags =
        OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (append ? 0 : OFN_OVERWRITEPROMPT);
    if (!GetSaveFileNameA(&ofn)) return false;
    *path = file;
    return true;
}

void saveDialogSetAnswer(SaveDialogAnswer a) { answer = a; }
