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

std::string portOpenReason(const std::string& path) {
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return "串口打不开";
    }
    const DWORD error = GetLastError();
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return "没有这个串口";
        // A COM port held by another program refuses every other open.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return "串口正被别的程序使用";
        default:
            return "系统错误 " + std::to_string(error);
    }
}
