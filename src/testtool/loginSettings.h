// The dialing tool's login name and password as the operator set them, kept
// in memory only and handed to the link at each Start.
#pragma once

#include <string>

#include "pageRules.h"

constexpr size_t LOGIN_FIELD_MAX = 16;

// At most maxBytes bytes of GBK text, never ending inside a two-byte
// character.
std::string clipGbk(const std::string& text, size_t maxBytes);

// What the login settings dialog refuses before it takes the values: a
// reader never accepts an empty user name.
PageMessage loginSettingsCheck(const std::string& name);

void loginSettingsSet(const std::string& name, const std::string& password);
const std::string& loginSettingsName();
const std::string& loginSettingsPassword();
// Gives the link the current values (before it opens).
void loginSettingsApply();
// Back to the defaults (tests).
void loginSettingsReset();
