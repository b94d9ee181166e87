/*
 * Passes typed text through unchanged and turns the program's ANSI texts into UTF-8 by way of
 * UTF-16.
 */
#include <windows.h>

#include "textCode.h"

// The console already types in the ANSI code page.
std::string textToWire(const std::string& typed) { return typed; }

std::string textToUtf8(const char* programText) {
    // A length of -1 makes the terminating zero count in both sizes, so the last resize drops it:
    // "abc" needs 4 bytes and leaves 3.
    int wide = MultiByteToWideChar(CP_ACP, 0, programText, -1, nullptr, 0);
    if (wide <= 0) return programText;
    std::wstring w(size_t(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, programText, -1, &w[0], wide);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &out[0], bytes, nullptr, nullptr);
    out.resize(size_t(bytes > 0 ? bytes - 1 : 0));
    return out;
}
