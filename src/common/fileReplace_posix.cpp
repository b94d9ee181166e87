#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "captureOut.h"
#include "fileReplace.h"

namespace {

namespace fs = std::filesystem;

std::string reason(int err) { return std::generic_category().message(err); }

// The target's name, cut so the temporary name stays within a folder entry
// (never inside a UTF-8 character).
std::string baseName(const fs::path& target) {
    std::string name = target.filename().native();
    if (name.size() > 200) {
        name.resize(200);
        while (!name.empty() && (uint8_t(name.back()) & 0xC0) == 0x80) name.pop_back();
        if (!name.empty() && uint8_t(name.back()) >= 0xC0) name.pop_back();
    }
    return name;
}

// A new file beside target, created exclusively with mode; -1 when none can
// be made. A name someone else holds is passed over for the next.
int createBeside(const fs::path& target, mode_t mode, fs::path* temp, int* err) {
    static std::atomic<unsigned> counter{0};
    const std::string base = baseName(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        const unsigned nonce =
            unsigned(getpid()) * 2654435761u ^ counter.fetch_add(1) * 40503u ^ unsigned(now);
        char part[24];
        std::snprintf(part, sizeof part, ".%08x.tmp", nonce);
        *temp = target.parent_path() / (base + part);
        const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        *err = errno;
        if (*err != EEXIST) break;
    }
    return -1;
}

bool writeAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

// So that the rename itself survives a power cut; a folder that cannot be
// synced (some file systems) changes nothing of the result.
void syncFolder(const fs::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// What a file of mode st is, told after its name when it is refused.
const char* refusedKind(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISSOCK(mode)) return "it is a socket";
    if (S_ISBLK(mode)) return "it is a block device";
    return "it is not a file";
}

// The file a name stands for: a link is followed to the file it names.
bool resolve(const fs::path& chosen, fs::path* target, std::string* error) {
    *target = chosen;
    std::error_code ec;
    if (!fs::is_symlink(chosen, ec)) return true;
    fs::path real = fs::canonical(chosen, ec);
    if (ec) {
        *error = "cannot write " + chosen.u8string() + ": the link names no file";
        return false;
    }
    *target = real;
    return true;
}

bool wayOf(const fs::path& chosen, const fs::path& target, FileWay* way, struct stat* st,
           bool* exists, std::string* error) {
    *exists = ::stat(target.c_str(), st) == 0;
    *way = FileWay::Replace;
    if (!*exists) return true;
    if (S_ISFIFO(st->st_mode) || S_ISCHR(st->st_mode)) {
        *way = FileWay::InPlace;
        return true;
    }
    if (!S_ISREG(st->st_mode)) {
        *error = "cannot write " + chosen.u8string() + ": " + refusedKind(st->st_mode);
        return false;
    }
    // As Windows refuses a read-only file: one without a write bit (root
    // included), or one this user may not write.
    if ((st->st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        *error = "cannot replace " + chosen.u8string() + ": it is read-only";
        return false;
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

bool fileWayFor(const fs::path& chosen, FileWay* way, std::string* error) {
    fs::path target;
    struct stat st;
    bool exists;
    return resolve(chosen, &target, error) && wayOf(chosen, target, way, &st, &exists, error);
}

bool fileReplace(const fs::path& chosen, const std::string& bytes, std::string* error) {
    // A link is followed: the file it names is replaced, the link stays.
    fs::path target;
    if (!resolve(chosen, &target, error)) return false;
    struct stat old;
    bool replacing;
    FileWay way;
    if (!wayOf(chosen, target, &way, &old, &replacing, error)) return false;
    if (way == FileWay::InPlace) return writeInPlace(target, bytes, error);

    // Private while it is written; the replaced file's mode comes before the
    // rename. A new file is created with the mode the umask leaves.
    fs::path temp;
    int err = 0;
    const int fd = createBeside(target, replacing ? 0600 : 0666, &temp, &err);
    if (fd < 0) {
        *error = "cannot create a file beside " + chosen.u8string() + ": " + reason(err);
        return false;
    }
    const char* failed = nullptr;
    if (replacing) {
        // Owner and group are kept where the user may keep them; the mode
        // always is.
        const int kept = ::fchown(fd, old.st_uid, old.st_gid);
        (void)kept;
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            failed = "write";
            err = errno;
        }
    }
    if (!failed && !(writeAll(fd, bytes) && ::fsync(fd) == 0)) {
        failed = "write";
        err = errno;
    }
    if (::close(fd) != 0 && !failed) {
        failed = "write";
        err = errno;
    }
    if (!failed && ::rename(temp.c_str(), target.c_str()) != 0) {
        failed = "replace";
        err = errno;
    }
    if (failed) {
        ::unlink(temp.c_str());
        *error = std::string("cannot ") + failed + " " + chosen.u8string() + ": " + reason(err);
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}
