#include "cfgProfileMenu_win32.h"

#include <commdlg.h>

#include <fstream>
#include <sstream>

#include "cfgPages_win32.h"
#include "cfgResourceIds.h"
#include "fileReplace.h"
#include "readerProfile.h"
#include "textCode.h"

namespace {

// Null selects standardPrompt.
CfgProfilePathPrompt pathPrompt = nullptr;

bool standardPrompt(HWND owner, bool save, std::string* path) {
    char file[MAX_PATH] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // Names and patterns alternate, each ended by a null; the literal's own terminator adds the
    // second null that closes the list.
    ofn.lpstrFilter = "配置文件 (*.json)\0*.json\0所有文件 (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = "json";
    ofn.Flags = OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    // Both calls return zero on an error as well as on cancel, so either one ends the command
    // silently.
    if (!(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return false;
    *path = file;
    return true;
}

bool askPath(HWND owner, bool save, std::string* path) {
    return (pathPrompt ? pathPrompt : standardPrompt)(owner, save, path);
}

bool ask(HWND owner, const char* question) {
    return MessageBoxA(owner, question, CFG_TEXT_PROFILE_CAPTION, MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

void tell(HWND owner, const std::string& lead, const std::string& detail) {
    MessageBoxA(owner, (lead + "\n" + detail).c_str(), CFG_TEXT_PROFILE_CAPTION,
                MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void cfgProfileSetPathPrompt(CfgProfilePathPrompt prompt) { pathPrompt = prompt; }

void cfgProfileAddMenuItems(HMENU systemMenu) {
    AppendMenuA(systemMenu, MF_STRING, IDM_SAVE_PROFILE, CFG_TEXT_SAVE_PROFILE_ITEM);
    AppendMenuA(systemMenu, MF_STRING, IDM_LOAD_PROFILE, CFG_TEXT_LOAD_PROFILE_ITEM);
}

void cfgProfileUpdateMenu(HMENU systemMenu) {
    ReaderSettings ignored;
    // Only the result matters: reading the settings succeeds exactly when a configuration page is
    // shown.
    const bool shown = cfgPageCurrentSettings(&ignored);
    EnableMenuItem(systemMenu, IDM_SAVE_PROFILE, MF_BYCOMMAND | (shown ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(systemMenu, IDM_LOAD_PROFILE,
                   MF_BYCOMMAND | (cfgPageTakesValues() ? MF_ENABLED : MF_GRAYED));
}

void cfgProfileSave(HWND owner) {
    ReaderSettings settings;
    std::string path;
    if (!cfgPageCurrentSettings(&settings) || !askPath(owner, true, &path)) return;
    const bool personal = ask(owner, CFG_TEXT_SAVE_PERSONAL);
    // Saved only as it would load again: by the rules loading applies.
    ProfileProblem problem;
    if (!profileSaveCheck(settings, personal, &problem)) {
        tell(owner, CFG_TEXT_PROFILE_NOT_SAVED, profileProblemShown(problem));
        return;
    }
    std::string error;
    if (!fileReplace(textPath(path), profileJson(settings, personal) + "\n", &error))
        tell(owner, CFG_TEXT_PROFILE_NOT_SAVED, path);
}

void cfgProfileLoad(HWND owner) {
    ReaderSettings settings;
    std::string path;
    if (!cfgPageTakesValues() || !cfgPageCurrentSettings(&settings) ||
        !askPath(owner, false, &path))
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        tell(owner, CFG_TEXT_PROFILE_NOT_LOADED, path);
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    ProfileProblem problem;
    const bool fits = profileLoad(
        settings, text.str(), [owner] { return ask(owner, CFG_TEXT_LOAD_PERSONAL); }, &problem);
    if (!fits) {
        tell(owner, CFG_TEXT_PROFILE_NOT_LOADED, profileProblemShown(problem));
        return;
    }
    cfgPageShowValues(settings.page);
}
