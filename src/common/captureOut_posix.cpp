/*
 * Appends capture bytes to an existing file through a POSIX descriptor, carried as intptr_t.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "captureOut.h"

intptr_t captureOutOpen(const std::filesystem::path& path, std::string* error) {
    // Without O_CREAT a missing file is an error; O_APPEND places each write at the file's current
    // end.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 && error)
        *error = "cannot open " + path.u8string() + ": " + std::generic_category().message(errno);
    return fd;
}

bool captureOutWrite(intptr_t out, const uint8_t* bytes, size_t len, std::string* error) {
    ssize_t n;
    do {
        // EINTR means nothing was written yet, so repeating the call cannot duplicate bytes.
        n = ::write(int(out), bytes, len);
    } while (n < 0 && errno == EINTR);
    if (n == ssize_t(len)) return true;
    // A short write leaves a record cut short at the end, which readers drop.
    if (error) *error = n < 0 ? std::generic_category().message(errno) : "the disk is full";
    return false;
}

void captureOutClose(intptr_t out) { ::close(int(out)); }
