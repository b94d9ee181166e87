/*
 * Drives the serial device through a non-blocking descriptor, with poll supplying the time limits
 * for both reading and writing.
 */
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "simSerialPort.h"

struct SimPort {
    int fd;
};

SimPort* simPortOpen(const std::string& device, std::string* error) {
    // O_NOCTTY keeps the device from becoming the controlling terminal; O_NONBLOCK keeps open from
    // waiting for a carrier.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + device + ": " + std::strerror(errno);
        return nullptr;
    }
    termios t{};
    // A device without terminal settings is used as it is.
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        cfsetispeed(&t, B115200);
        cfsetospeed(&t, B115200);
        tcsetattr(fd, TCSANOW, &t);
    }
    return new SimPort{fd};
}

int simPortRead(SimPort* port, uint8_t* buf, size_t size, int waitMs) {
    pollfd p{port->fd, POLLIN, 0};
    const int r = poll(&p, 1, waitMs);
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    if (p.revents & POLLIN) {
        const ssize_t n = read(port->fd, buf, size);
        if (n > 0) return int(n);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
        // A read of 0 bytes means end of file and counts as a failed device.
        return -1;
    }
    // A pty whose other end is not (yet) open reports a hang-up; wait for it
    // instead of spinning.
    if (p.revents & POLLHUP) {
        // A poll with no descriptors serves as the sleep, since a hang-up makes the first one
        // return at once.
        poll(nullptr, 0, waitMs);
        return 0;
    }
    return -1;
}

bool simPortWrite(SimPort* port, const uint8_t* data, size_t size) {
    size_t sent = 0;
    int blocked = 0;
    while (sent < size) {
        const ssize_t n = write(port->fd, data + sent, size - sent);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{port->fd, POLLOUT, 0};
        // blocked isn't reset after progress: ten waits of 100 ms within one call, together a
        // second, end it.
        if (poll(&p, 1, 100) == 0 && ++blocked >= 10) return false;
    }
    return true;
}

void simPortClose(SimPort* port) {
    if (port == nullptr) return;
    close(port->fd);
    delete port;
}
