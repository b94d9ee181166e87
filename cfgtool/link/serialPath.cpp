/*
 * Parses and compares port names as plain text, folding only ASCII letters, so the locale does not
 * matter.
 */
#include "serialPath.h"

#include <cstring>

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

int serialComNumber(const char* name) {
    if (name == nullptr) return 0;
    if (std::strncmp(name, "\\\\.\\", 4) == 0) name += 4;
    // Stops at the first mismatch, so a name shorter than three characters is not read past its
    // terminating zero.
    if (lower(name[0]) != 'c' || lower(name[1]) != 'o' || lower(name[2]) != 'm') return 0;
    name += 3;
    // Refuses a leading zero: "COM0" and "COM03" both give 0.
    if (*name < '1' || *name > '9') return 0;
    int n = 0;
    for (; *name; ++name) {
        // Testing n before it grows prevents overflow: "COM12345" reaches 12345 and is refused at
        // the return, a sixth digit is refused here.
        if (*name < '0' || *name > '9' || n > 9999) return 0;
        n = n * 10 + (*name - '0');
    }
    return n <= 9999 ? n : 0;
}

std::string serialPortName(const char* path) {
    if (path == nullptr) return std::string();
    return std::strncmp(path, "\\\\.\\", 4) == 0 ? path + 4 : path;
}

int serialFindPort(const std::vector<std::string>& ports, const std::string& chosen) {
    if (chosen.empty()) return -1;
    for (size_t i = 0; i < ports.size(); ++i) {
        if (sameName(ports[i], chosen)) return int(i);
    }
    return -1;
}
