/*
 * Appends capture bytes to an existing file through a Win32 handle carried as intptr_t, and turns
 * system error codes into short English texts for the callers' messages.
 */
#include <windows.h>

#include "captureOut.h"

namespace {

std::string reason(DWORD err) {
    char text[256] = "";
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err,
                       MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    std::string s(text, n);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
    // FormatMessageA returns 0 when it finds no text, which leaves s empty; code 5 would then read
    // "error 5".
    return s.empty() ? "error " + std::to_string(err) : s;
}

}  // namespace

intptr_t captureOutOpen(const std::filesystem::path& path, std::string* error) {
    // Others may read the capture while it grows.
    HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so a null test would miss
    // it.
    if (h == INVALID_HANDLE_VALUE) {
        if (error) *error = "cannot open " + path.u8string() + ": " + reason(GetLastError());
        return -1;
    }
    return intptr_t(h);
}

bool captureOutWrite(intptr_t out, const uint8_t* bytes, size_t len, std::string* error) {
    DWORD wrote = 0;
    // Success alone is not enough: the count must match too, or the record is incomplete.
    if (WriteFile(HANDLE(out), bytes, DWORD(len), &wrote, nullptr) && wrote == len) return true;
    if (error)
        *error = wrote != len && GetLastError() == 0 ? "the disk is full" : reason(GetLastError());
    return false;
}

void captureOutClose(intptr_t out) { CloseHandle(HANDLE(out)); }
