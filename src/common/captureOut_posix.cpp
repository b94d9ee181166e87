#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "captureOut.h"

namespace {

// A write to a pipe whose reader has gone fails with EPIPE instead of ending
// the program: SIGPIPE is held back on this thread for the write, and one it
// raised is taken before it is let through again.
ssize_t writeNoSigpipe(int fd, const uint8_t* bytes, size_t len) {
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    ssize_t n;
    do {
        n = ::write(fd, bytes, len);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EPIPE && !alreadyPending) {
        const int saved = errno;
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &none) < 0 && errno == EINTR) {
        }
        errno = saved;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return n;
}

}  // namespace

intptr_t captureOutOpen(const std::filesystem::path& path, std::string* error) {
    // Not blocking while it opens: a pipe nobody reads fails at once (ENXIO)
    // instead of holding the program; then writes wait as usual.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (error)
            *error = "cannot open " + path.u8string() + ": " +
                     (err == ENXIO ? std::string("no program reads the pipe")
                                   : std::generic_category().message(err));
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool captureOutWrite(intptr_t out, const uint8_t* bytes, size_t len, std::string* error) {
    while (len > 0) {
        const ssize_t n = writeNoSigpipe(int(out), bytes, len);
        if (n <= 0) {
            // A short write leaves a record cut short at the end, which
            // readers drop.
            if (error)
                *error = n == 0           ? "the disk is full"
                         : errno == EPIPE ? "the program reading the pipe has gone"
                                          : std::generic_category().message(errno);
            return false;
        }
        bytes += n;
        len -= size_t(n);
    }
    return true;
}

void captureOutClose(intptr_t out) { ::close(int(out)); }
