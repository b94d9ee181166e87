/*
 * Explains why a path will not do as a serial port, in two stages. The first judges the file type
 * alone and opens nothing; the second opens the device again after a failure and turns errno into
 * a message.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "portPathCheck.h"
#include "serialPath.h"
#include "serial_posix.h"

std::string portPathProblem(const std::string& path) {
    struct stat st;
    // A path that cannot be examined raises no objection here. stat follows links, so a symlink to
    // a device counts as the device.
    if (stat(path.c_str(), &st) != 0) return "";
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (S_ISREG(st.st_mode)) return "is a regular file";
    if (!S_ISCHR(st.st_mode)) return "is not a character device";
    return "";
}

std::string portOpenReason(const std::string& path) {
    // COM names stand for their device, as the serial backend maps them.
    const int n = serialComNumber(path.c_str());
    const std::string device = n != 0 ? serialPortDevice(n) : path;
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the controlling terminal.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        // The open can succeed while another program holds the lock, so a refused lock is reported
        // as busy. Closing releases the lock if it was taken.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) error = EBUSY;
        close(fd);
    }
    switch (error) {
        case EACCES:
        case EPERM:
            return "权限不够：把用户加入 dialout 组";
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return "没有这个串口";
        case EBUSY:
            return "串口正被别的程序使用";
        case 0:
            return "串口打不开";
        default:
            return std::strerror(error);
    }
}
