#include <windows.h>

#include <atomic>
#include <cwchar>

#include "captureOut.h"
#include "fileReplace.h"

namespace {

namespace fs = std::filesystem;

// The system's text for err, in UTF-8, without its closing line break.
std::string reason(DWORD err) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = n > 0 && text ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' '))
        wide.pop_back();
    if (wide.empty()) return "error " + std::to_string(err);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &out[0], size, nullptr,
                            nullptr);
    return out;
}

// The target's name, cut so the temporary name stays within a folder entry:
// 200 UTF-16 units here, and 200 bytes of UTF-8 in the Linux folder under
// Wine; never between the halves of a surrogate pair.
std::wstring baseName(const fs::path& target) {
    const std::wstring name = target.filename().native();
    size_t units = 0, bytes = 0;
    while (units < name.size()) {
        const wchar_t c = name[units];
        const bool pair = c >= 0xD800 && c <= 0xDBFF && units + 1 < name.size();
        const size_t n = pair ? 2 : 1;
        const size_t b = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (units + n > 200 || bytes + b > 200) break;
        units += n;
        bytes += b;
    }
    return name.substr(0, units);
}

// A new file beside target, created exclusively; INVALID_HANDLE_VALUE when
// none can be made. A name someone else holds is passed over for the next.
HANDLE createBeside(const fs::path& target, fs::path* temp, DWORD* err) {
    static std::atomic<unsigned> counter{0};
    const std::wstring base = baseName(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned nonce = unsigned(GetCurrentProcessId()) * 2654435761u ^
                               counter.fetch_add(1) * 40503u ^ unsigned(GetTickCount64());
        wchar_t part[24];
        std::swprintf(part, sizeof part / sizeof part[0], L".%08x.tmp", nonce);
        *temp = target.parent_path() / (base + part);
        HANDLE h = CreateFileW(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        *err = GetLastError();
        if (*err != ERROR_FILE_EXISTS && *err != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

bool writeAll(HANDLE h, const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const DWORD chunk = left > 0x10000000 ? 0x10000000 : DWORD(left);
        DWORD put = 0;
        if (!WriteFile(h, p, chunk, &put, nullptr) || put == 0) return false;
        p += put;
        left -= put;
    }
    return true;
}

bool writeInPlace(const fs::path& target, const std::string& bytes, std::string* error) {
    const intptr_t out = captureOutOpen(target, error);
    if (out < 0) return false;
    std::string why;
    const bool wrote =
        captureOutWrite(out, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &why);
    captureOutClose(out);
    if (!wrote) *error = "cannot write " + target.u8string() + ": " + why;
    return wrote;
}

}  // namespace

bool fileWayFor(const fs::path& target, FileWay* way, std::string* error) {
    *way = FileWay::Replace;
    // A device (NUL, CON, COMn, in whatever folder it is named) or a pipe is
    // told by what opening it without access gives.
    HANDLE h =
        CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(h);
        CloseHandle(h);
        if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
            *way = FileWay::InPlace;
            return true;
        }
    }
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    // Refused as Windows' ReplaceFileW refuses them; Wine's would move a
    // folder aside for the file.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *error = "cannot write " + target.u8string() + ": it is a folder";
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        *error = "cannot replace " + target.u8string() + ": it is read-only";
        return false;
    }
    return true;
}

bool fileReplace(const fs::path& target, const std::string& bytes, std::string* error) {
    FileWay way;
    if (!fileWayFor(target, &way, error)) return false;
    if (way == FileWay::InPlace) return writeInPlace(target, bytes, error);
    fs::path temp;
    DWORD err = 0;
    HANDLE h = createBeside(target, &temp, &err);
    if (h == INVALID_HANDLE_VALUE) {
        *error = "cannot create a file beside " + target.u8string() + ": " + reason(err);
        return false;
    }
    const char* failed = nullptr;
    if (!(writeAll(h, bytes) && FlushFileBuffers(h))) {
        failed = "write";
        err = GetLastError();
    }
    CloseHandle(h);
    if (!failed) {
        const DWORD attributes = GetFileAttributesW(target.c_str());
        BOOL moved;
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            moved = MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
            // Made so while it was written.
            moved = FALSE;
            SetLastError(ERROR_ACCESS_DENIED);
        } else {
            // ReplaceFileW keeps the old file's security; the attributes are
            // set here as well, for the systems (Wine) whose ReplaceFileW
            // does not.
            const DWORD kept =
                attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
            SetFileAttributesW(temp.c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL);
            moved = ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                                 REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
        }
        if (!moved) {
            failed = "replace";
            err = GetLastError();
        }
    }
    if (failed) {
        DeleteFileW(temp.c_str());
        *error = std::string("cannot ") + failed + " " + target.u8string() + ": " + reason(err);
        return false;
    }
    return true;
}
