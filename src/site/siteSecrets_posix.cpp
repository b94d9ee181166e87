/*
 * The POSIX side of the owner-only rule: siteSecretFileCheck refuses a file by its mode bits, and
 * siteSecretFilePrepare creates one with mode 0600 or sets an existing one to it. System errors
 * reach the caller as text made from errno.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "siteSecrets.h"

namespace {

std::string reason(int err) { return std::generic_category().message(err); }

}  // namespace

bool siteSecretFileCheck(const std::filesystem::path& file, std::string* error) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
        *error = file.u8string() + ": " + reason(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = file.u8string() + ": not a plain file";
        return false;
    }
    // 077 masks all bits of group and others: 0640 leaves 040 and is refused, 0600 and 0400 leave
    // 0 and pass.
    if (st.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        *error = file.u8string() + ": permissions " + mode +
                 " let others read it; make it private (chmod 600)";
        return false;
    }
    return true;
}

bool siteSecretFilePrepare(const std::filesystem::path& file, std::string* error) {
    // No O_TRUNC, so an existing file keeps its contents; O_NOFOLLOW makes the open fail on a
    // symbolic link.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = "cannot create " + file.u8string() + ": " + reason(errno);
        return false;
    }
    // The mode given to open counts only for a file it creates, so an existing one is changed
    // here.
    const bool ok = ::fchmod(fd, 0600) == 0;
    // Saved now, since close may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (!ok) *error = "cannot make " + file.u8string() + " private: " + reason(err);
    return ok;
}
