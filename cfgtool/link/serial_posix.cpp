// POSIX backend of the COM port: termios, poll and a wake pipe.
//
// Closing an fd that another thread is about to poll or read risks that
// thread using whatever file gets the number next. So the read thread and the
// writer each announce the fd they use in a slot, and serialClose takes the fd
// out of portFd, wakes them through the pipe and closes the fd only once
// neither slot holds it.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "cfgLinkDiag.h"
#include "cfgRxBuffer.h"
#include "serial.h"
#include "serialPath.h"
#include "serial_posix.h"

namespace {

constexpr int MAX_PORTS = 32;
constexpr int POLL_BOUND_MS = 50;  // longest a worker waits before it looks at the port again
constexpr int WRITE_BOUND_MS = 1000;

std::atomic<int> portFd{-1};
std::atomic<int> readerFd{-1};  // fd the read thread is using
std::atomic<int> writerFd{-1};  // fd serialWrite is using

// Set up before use, on the thread that opens ports.
std::string portMap[MAX_PORTS + 1];
bool portMapped[MAX_PORTS + 1] = {};

struct WakePipe {
    int fds[2] = {-1, -1};
    WakePipe() {
        if (pipe(fds) != 0) return;
        for (int fd : fds) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
};
WakePipe& wakePipe() {
    static WakePipe p;
    return p;
}
void wakeWorkers() {
    const char b = 1;
    ssize_t r = write(wakePipe().fds[1], &b, 1);
    (void)r;  // a full pipe wakes them just as well
}
void drainWake() {
    char buf[64];
    while (read(wakePipe().fds[0], buf, sizeof buf) > 0) {
    }
}

void pauseOneMs() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Claims fd for a worker; false when the port changed meanwhile.
bool claim(std::atomic<int>& slot, int fd) {
    slot.store(fd);
    if (portFd.load() == fd) return true;
    slot.store(-1);
    return false;
}

std::string devicePathFor(const char* path) {
    const int n = serialComNumber(path);
    if (n != 0) return (n <= MAX_PORTS) ? serialPortDevice(n) : "";
    if (path[0] == '\\') return "";  // "\\.\name" of no COM port
    return path;
}

int openDevice(const std::string& dev) {
    if (dev.empty()) return -1;
    const int fd = open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // Held exclusively, as a Windows COM port is: also by root, also by this process.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void setLine(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    // Raw bytes. Hardware flow control and the modem lines stay as the driver
    // had them; XON/XOFF goes, because Linux turns IXON on for every new tty
    // and frames carry 0x11 and 0x13 as data.
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | INPCK |
                           IXON | IXOFF | IXANY);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB);
    t.c_cflag |= CS8 | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

void serialMapPort(int n, const char* devicePath) {
    if (n < 1 || n > MAX_PORTS) return;
    portMapped[n] = devicePath != nullptr;
    portMap[n] = devicePath ? devicePath : "";
}

const char* serialPortDevice(int n) {
    if (n < 1 || n > MAX_PORTS) return "";
    if (!portMapped[n]) {
        char dev[32];
        if (n <= 16)
            std::snprintf(dev, sizeof dev, "/dev/ttyS%d", n - 1);
        else if (n <= 24)
            std::snprintf(dev, sizeof dev, "/dev/ttyUSB%d", n - 17);
        else
            std::snprintf(dev, sizeof dev, "/dev/ttyACM%d", n - 25);
        portMap[n] = dev;
    }
    return portMap[n].c_str();
}

uint32_t serialProbePorts() {
    uint32_t mask = 0;
    for (int n = 1; n <= MAX_PORTS; ++n) {
        const int fd = openDevice(serialPortDevice(n));
        if (fd < 0) continue;
        close(fd);
        mask |= 1u << (n - 1);
    }
    return mask;
}

bool serialOpen(const char* path) {
    if (path == nullptr) return false;
    serialClose();
    const int fd = openDevice(devicePathFor(path));
    if (fd < 0) {
        cfgLinkTellOpen(path, false);
        return false;
    }
    ioctl(fd, TIOCEXCL);  // others' opens fail too, unless they are root
    setLine(fd);
    tcflush(fd, TCIOFLUSH);
    cfgRxNewPort(serialPortName(path));  // nothing of an earlier port's reply joins this one's
    wakePipe();                          // created before any close needs it
    portFd.store(fd);
    cfgLinkTellOpen(path, true);
    return true;
}

void serialClose() {
    const int fd = portFd.exchange(-1);
    if (fd < 0) return;
    tcflush(fd, TCIOFLUSH);
    wakeWorkers();
    // Each worker lets go within one poll bound.
    while (readerFd.load() == fd || writerFd.load() == fd) std::this_thread::yield();
    drainWake();
    ioctl(fd, TIOCNXCL);
    close(fd);
    cfgLinkTellClosed();
}

bool serialIsOpen() { return portFd.load() >= 0; }

void serialWrite(const uint8_t* bytes, int count) {
    const int fd = portFd.load();
    if (fd < 0 || bytes == nullptr || count <= 0) return;
    if (!claim(writerFd, fd)) return;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(WRITE_BOUND_MS);
    int sent = 0;
    while (sent < count && portFd.load() == fd) {
        const ssize_t n = write(fd, bytes + sent, size_t(count - sent));
        if (n > 0) {
            sent += int(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        pollfd p[2] = {{fd, POLLOUT, 0}, {wakePipe().fds[0], POLLIN, 0}};
        poll(p, 2, int(left));
    }
    writerFd.store(-1);
}

void serialReadThreadRun(const std::atomic<bool>& stop) {
    uint8_t area[CFG_RX_SIZE];
    while (!stop.load()) {
        const int fd = portFd.load();
        if (fd < 0) {
            pauseOneMs();
            continue;
        }
        if (!claim(readerFd, fd)) continue;
        pollfd p[2] = {{fd, POLLIN, 0}, {wakePipe().fds[0], POLLIN, 0}};
        const int r = poll(p, 2, POLL_BOUND_MS);
        bool failed = r < 0 && errno != EINTR;
        if (r > 0 && (p[0].revents & POLLIN)) {
            const ssize_t n = read(fd, area, sizeof area);
            if (n > 0)
                cfgRxAppend(area, int(n));
            else
                failed = n == 0 || (errno != EAGAIN && errno != EINTR);
        } else if (r > 0 && (p[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            failed = true;  // e.g. the other end of a pty is gone
        }
        readerFd.store(-1);
        if (failed) pauseOneMs();
    }
}

void serialReadThread() {
    static const std::atomic<bool> never{false};
    serialReadThreadRun(never);
}
