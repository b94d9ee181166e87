// Replacing a file whole, the one way every file the tools write is written:
// the bytes go to a new file created exclusively beside the target (so it can
// never meet a file of the user's), are flushed to disk, and the new file is
// renamed over the target. A replaced file keeps its permissions (on Windows
// its attributes and security); a new one gets what the system gives new
// files. On failure the target is as it was, nothing is left beside it, and
// *error says what went wrong, in UTF-8.
#pragma once

#include <filesystem>
#include <string>

bool fileReplace(const std::filesystem::path& target, const std::string& bytes, std::string* error);
