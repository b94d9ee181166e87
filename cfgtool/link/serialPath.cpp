#include "serialPath.h"

#include <cstring>

int serialComNumber(const char* name) {
    if (name == nullptr) return 0;
    if (std::strncmp(name, "\\\\.\\", 4) == 0) name += 4;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(name[0]) != 'c' || lower(name[1]) != 'o' || lower(name[2]) != 'm') return 0;
    name += 3;
    if (*name < '1' || *name > '9') return 0;
    int n = 0;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9' || n > 9999) return 0;
        n = n * 10 + (*name - '0');
    }
    return n <= 9999 ? n : 0;
}
