/*
 * Recodes text between the ANSI code page and UTF-8, reads a password line with the console's echo
 * off, and judges a port path by its file attributes. The record's text needs no conversion here,
 * so only the two UTF-8 functions go through the recoding helper.
 */
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "sorvantaTerminal.h"

namespace {

// Goes through UTF-16, calling each API once for the size and once for the text. Empty input
// returns early because MultiByteToWideChar fails on a length of 0; other failures return the
// input as it came.
std::string recode(UINT to, UINT from, const std::string& in) {
    if (in.empty()) return in;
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

// The record's code page is the program's own ANSI code page.
std::string recordToTerminal(const std::string& t) { return t; }
std::string terminalToRecord(const std::string& t) { return t; }
std::string terminalToUtf8(const std::string& t) { return recode(CP_UTF8, CP_ACP, t); }
std::string utf8ToTerminal(const std::string& t) { return recode(CP_ACP, CP_UTF8, t); }

bool promptSecret(const std::string& label, std::string* secret) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = GetConsoleMode(in, &mode) != 0;
    if (console) {
        std::fprintf(stderr, "%s: ", label.c_str());
        std::fflush(stderr);
        // Only the echo bit is cleared; line input stays as it was, and the saved mode is put back
        // after the read.
        SetConsoleMode(in, mode & ~DWORD(ENABLE_ECHO_INPUT));
    }
    const bool ok = bool(std::getline(std::cin, *secret));
    if (console) {
        SetConsoleMode(in, mode);
        std::fprintf(stderr, "\n");
    }
    if (ok && !secret->empty() && secret->back() == '\r') secret->pop_back();
    return ok;
}

std::string portPathProblem(const std::string& path) {
    // COMn and \\.\COMn are devices; a path with a folder in it names a file.
    const DWORD a = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so it must be sorted out before the directory bit
    // below is tested.
    if (path.find_first_of("/\\") == std::string::npos || path.rfind("\\\\.\\", 0) == 0 ||
        a == INVALID_FILE_ATTRIBUTES)
        return "";
    return (a & FILE_ATTRIBUTE_DIRECTORY) ? "is a directory" : "is a regular file";
}
