/*
 * Recodes text between the ANSI code page and UTF-8 by way of UTF-16, the only form the Windows
 * calls convert to and from. Text for the wire passes unchanged.
 */
#include <windows.h>

#include "textCode.h"

namespace {

std::string recode(UINT to, UINT from, const std::string& in) {
    if (in.empty()) return in;
    // Each conversion runs twice: once without a buffer to learn the length, then into a string of
    // that size. A failed measurement returns the input as it came.
    const int wide = MultiByteToWideChar(from, 0, in.data(), int(in.size()), nullptr, 0);
    if (wide <= 0) return in;
    std::wstring w(size_t(wide), L'\0');
    MultiByteToWideChar(from, 0, in.data(), int(in.size()), &w[0], wide);
    const int n = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return in;
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(to, 0, w.data(), wide, &out[0], n, nullptr, nullptr);
    return out;
}

}  // namespace

// The console and the reader share the ANSI code page.
std::string textToWire(const std::string& t) { return t; }
std::string textFromWire(const std::string& t) { return t; }
std::string textToUtf8(const std::string& t) { return recode(CP_UTF8, CP_ACP, t); }
std::string textFromUtf8(const std::string& t) { return recode(CP_ACP, CP_UTF8, t); }

bool textWireHolds(char32_t c) {
    wchar_t w[2];
    int n = 1;
    // Above U+FFFF a surrogate pair is needed: U+1F600 gives D83D DE00.
    if (c >= 0x10000) {
        w[0] = wchar_t(0xD800 + ((c - 0x10000) >> 10));
        w[1] = wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        n = 2;
    } else {
        w[0] = wchar_t(c);
    }
    char out[8];
    BOOL usedDefault = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a lookalike could stand in for a missing character and leave
    // usedDefault unset.
    const int got = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, w, n, out, sizeof out, nullptr,
                                        &usedDefault);
    return got > 0 && !usedDefault;
}
