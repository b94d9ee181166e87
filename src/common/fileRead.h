// A whole file's bytes, the reading side of fileReplace.h.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// False when the file cannot be opened (then *bytes is untouched) or read.
inline bool fileReadWhole(const std::filesystem::path& file, std::string* bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *bytes = s.str();
    return bool(in) || in.eof();
}
