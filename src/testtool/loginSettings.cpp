/*
 * Keeps the login name and password in two file-level strings. loginSettingsSet clips and stores
 * them, loginSettingsApply passes them to the page's link, and loginSettingsReset restores the
 * defaults.
 */
#include "loginSettings.h"

#include <cstdint>

#include "pageLink.h"

namespace {

// The reader's factory login.
const char* const kDefaultName = "admin";
const char* const kDefaultPassword = "602417";

std::string name = kDefaultName;
std::string password = kDefaultPassword;

bool isLeadByte(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

}  // namespace

std::string clipGbk(const std::string& text, size_t maxBytes) {
    size_t n = 0;
    while (n < text.size()) {
        // A lead byte takes its second byte along: two double-byte characters clipped to 3 bytes
        // keep only the first, 2 bytes. A lead byte that ends the text counts as one.
        const size_t step = (isLeadByte(uint8_t(text[n])) && n + 1 < text.size()) ? 2 : 1;
        if (n + step > maxBytes) break;
        n += step;
    }
    return text.substr(0, n);
}

PageMessage loginSettingsCheck(const std::string& n) {
    if (n.empty()) return pageRefusal("用户名不能为空");
    return {};
}

void loginSettingsSet(const std::string& n, const std::string& p) {
    // Longer values are cut without a message, and loginSettingsCheck is not called here.
    name = clipGbk(n, LOGIN_FIELD_MAX);
    password = clipGbk(p, LOGIN_FIELD_MAX);
}

const std::string& loginSettingsName() { return name; }
const std::string& loginSettingsPassword() { return password; }

void loginSettingsApply() { pageLink().loginSettingsSet(name.c_str(), password.c_str()); }

void loginSettingsReset() {
    name = kDefaultName;
    password = kDefaultPassword;
}
