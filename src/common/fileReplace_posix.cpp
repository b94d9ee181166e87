#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "fileReplace.h"

namespace {

namespace fs = std::filesystem;

std::string reason(int err) { return std::generic_category().message(err); }

// The target's name, cut so the temporary name stays within a folder entry.
std::string baseName(const fs::path& target) {
    std::string name = target.filename().native();
    if (name.size() > 200) name.resize(200);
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

}  // namespace

bool fileReplace(const fs::path& chosen, const std::string& bytes, std::string* error) {
    // A link is followed: the file it names is replaced, the link stays.
    fs::path target = chosen;
    std::error_code ec;
    if (fs::is_symlink(chosen, ec)) {
        fs::path real = fs::canonical(chosen, ec);
        if (!ec) target = real;
    }
    struct stat old;
    const bool replacing = ::stat(target.c_str(), &old) == 0;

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
