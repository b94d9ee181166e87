/*
 * Judges a path by the file type stat reports; stat follows symbolic links, so a link to a serial
 * device counts as the device.
 */
#include <sys/stat.h>

#include "portPathCheck.h"

std::string portPathProblem(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "";
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (S_ISREG(st.st_mode)) return "is a regular file";
    if (!S_ISCHR(st.st_mode)) return "is not a character device";
    return "";
}
