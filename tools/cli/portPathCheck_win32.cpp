#include <windows.h>

#include "portPathCheck.h"

std::string portPathProblem(const std::string& path) {
    // COMn and \\.\COMn are devices; a path with a folder in it names a file.
    const DWORD a = GetFileAttributesA(path.c_str());
    if (path.find_first_of("/\\") == std::string::npos || path.rfind("\\\\.\\", 0) == 0 ||
        a == INVALID_FILE_ATTRIBUTES)
        return "";
    return (a & FILE_ATTRIBUTE_DIRECTORY) ? "is a directory" : "is a regular file";
}
