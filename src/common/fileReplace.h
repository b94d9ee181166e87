// Replacing a file whole, the one way every file the tools write is written:
// the bytes go to a new file created exclusively beside the target (so it can
// never meet a file of the user's), are flushed to disk, and the new file is
// renamed over the target. A replaced file keeps its permissions (on Windows
// its attributes and security); a new one gets what the system gives new
// files. On failure the target is as it was, nothing is left beside it, and
// *error says what went wrong, in UTF-8.
//
// Only regular files are replaced. A pipe or a character device (a FIFO a
// live capture streams into, /dev/null, NUL) is written into in place; any
// other kind of file (a folder, a socket, a block device), a link that names
// nothing and a file the user may not write (read-only) are refused with
// their name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

enum class FileWay : uint8_t {
    Replace,  // a regular file, or a name nothing holds yet
    InPlace,  // a pipe or a character device: opened and written as it is
};

// How target is written; false with *error naming it when it is refused.
bool fileWayFor(const std::filesystem::path& target, FileWay* way, std::string* error);

bool fileReplace(const std::filesystem::path& target, const std::string& bytes, std::string* error);
