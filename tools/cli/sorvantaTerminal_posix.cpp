/*
 * Converts text between GBK and UTF-8 with iconv, reads a password line with the terminal's echo
 * off, and uses stat to judge whether a path can name a serial device. Both record conversions run
 * through one helper that puts a '?' where a byte cannot be converted. The other two return their
 * input, since the terminal's text is already UTF-8 here.
 */
#include <iconv.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "sorvantaTerminal.h"

namespace {

// Bytes the target code cannot hold become '?'.
std::string convert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return in;
    // Room for both directions: a two-byte GBK character becomes at most three UTF-8 bytes, and 4
    // bytes of input get a buffer of 20.
    std::string out(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = &out[0];
    size_t dstLeft = out.size();
    // On failure iconv leaves src on the byte it could not take, so one '?' goes out, one byte is
    // skipped and the conversion resumes behind it.
    while (srcLeft > 0 && iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
        if (dstLeft == 0) break;
        *dst++ = '?';
        --dstLeft;
        ++src;
        --srcLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

std::string recordToTerminal(const std::string& t) { return convert("UTF-8", "GBK", t); }
std::string terminalToRecord(const std::string& t) { return convert("GBK", "UTF-8", t); }
std::string terminalToUtf8(const std::string& t) { return t; }
std::string utf8ToTerminal(const std::string& t) { return t; }

bool promptSecret(const std::string& label, std::string* secret) {
    const bool tty = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (tty && tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        std::fprintf(stderr, "%s: ", label.c_str());
        std::fflush(stderr);
        // TCSAFLUSH also discards terminal input not yet read, so keys typed before the prompt do
        // not end up in the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool ok = bool(std::getline(std::cin, *secret));
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    if (ok && !secret->empty() && secret->back() == '\r') secret->pop_back();
    return ok;
}

std::string portPathProblem(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "";  // the open says what is wrong
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (S_ISREG(st.st_mode)) return "is a regular file";
    if (!S_ISCHR(st.st_mode)) return "is not a character device";
    return "";
}
