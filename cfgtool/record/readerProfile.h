// Reader settings as JSON: what `sorvanta-cli info --json` prints and
// `set --json` reads, and the profiles that sorvanta-cfg saves and loads and
// `sorvanta-cli apply` writes to many readers. The JSON is UTF-8; the
// settings hold the reader's code page.
#pragma once

#include <functional>
#include <string>

#include "readerFields.h"

// Followed by the file's kind and the page's: "（类型3），本页是类型1。"
constexpr const char* CFG_TEXT_PROFILE_OTHER_KIND = "配置文件是另一种读卡器的";

// What is wrong with a file or a value: the field ("" for the file as a
// whole) and why.
struct ProfileProblem {
    std::string field;
    std::string reason;
    bool pageRefusal = false;  // the reason is a page's refusal text
    // The same in sorvanta-cfg's voice, for its box (the program's code page).
    std::string shown = {};
};

// "field: reason", or the reason alone.
std::string profileProblemText(const ProfileProblem& p);
// The problem as sorvanta-cfg's box says it: always Chinese.
std::string profileProblemShown(const ProfileProblem& p);

// Fields that differ per reader or are secret: a profile carries them only
// when asked.
bool profilePersonalField(const std::string& name);

// Every field of the kind as one JSON object, passwords as SECRET_MASK
// unless showSecrets.
std::string settingsJson(const ReaderSettings& r, bool showSecrets);

// A profile of the settings: as settingsJson, but the personal fields only
// with withPersonal (passwords then in clear).
std::string profileJson(const ReaderSettings& r, bool withPersonal);

// Sets a field from its text as typed in the terminal (the ANSI code page on
// Windows, UTF-8 on Linux). A text equal to what info shows keeps the
// reader's bytes as they are; a password given as SECRET_MASK is kept.
bool settingsSetTyped(ReaderSettings& r, const std::string& name, const std::string& typed,
                      std::string* error);

// Applies the fields a JSON object names, as set --json does: read-only
// fields must hold their current value, passwords the mask. On failure r is
// unchanged.
bool settingsApplyJson(ReaderSettings& r, const std::string& jsonText, ProfileProblem* problem);

// Merges a profile into r. The profile must be of r's kind and name every
// field of it but the personal ones; those are kept from r unless
// takePersonal and the profile carries them (a password given as the mask is
// kept too). versionText and version are not compared. A profile of
// connectMode 0 may leave the platform port 0 and fill the 32 bytes of name
// and password, which that mode's record gives to the wait login. On failure
// r is unchanged.
bool profileMerge(ReaderSettings& r, const std::string& jsonText, bool takePersonal,
                  ProfileProblem* problem);

// Sets a personal field from a value given beside a profile (sorvanta-cli
// apply's --device-id and --ip) by the profile's rules, for r's mode.
// Refused as well where the record of that mode carries no such value: the
// device ID outside connectMode 0, the WIFI reader's address with DHCP on.
// On failure r is unchanged.
bool profileSetGiven(ReaderSettings& r, const std::string& name, const std::string& typed,
                     ProfileProblem* problem);

// Loads a profile as sorvanta-cfg's load item does: a file that does not fit
// is refused before anything is asked; askPersonal is asked only when the
// file carries personal fields; then the page's checks. On failure r is
// unchanged.
bool profileLoad(ReaderSettings& r, const std::string& jsonText,
                 const std::function<bool()>& askPersonal, ProfileProblem* problem);

// The page's checks before it sends, with the field each refusal is about.
bool settingsCheck(const ReaderSettings& r, ProfileProblem* problem);

// Whether the profile that profileJson(r, withPersonal) makes would load
// into the page it was saved from: sorvanta-cfg saves only such a file.
bool profileSaveCheck(const ReaderSettings& r, bool withPersonal, ProfileProblem* problem);

// A typed text (UTF-8) of a text field that the reader's code page cannot
// hold: the page's refusal, naming field and character. False when it fits.
bool textRefusedForWire(const std::string& name, const std::string& utf8, ProfileProblem* problem);

// The kind a profile names; -1 when it is no JSON object with an integer kind.
long long profileKind(const std::string& jsonText);

// Whether the file carries any personal field (the loader asks before
// taking them).
bool profileCarriesPersonal(const std::string& jsonText);
