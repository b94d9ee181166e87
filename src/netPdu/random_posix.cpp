/*
 * Fills a buffer from the kernel's random source, with /dev/urandom as the fallback.
 */
#include <sys/random.h>

#include <cerrno>
#include <cstdio>

#include "netRandom.h"

namespace {

bool fromDevice(uint8_t* out, size_t n) {
    std::FILE* f = std::fopen("/dev/urandom", "rb");
    if (!f) return false;
    bool ok = std::fread(out, 1, n, f) == n;
    std::fclose(f);
    return ok;
}

}  // namespace

bool netRandomSystem(uint8_t* out, size_t n) {
    size_t got = 0;
    while (got < n) {
        // May return fewer bytes than asked, so the loop goes on from out + got until n are there.
        ssize_t r = getrandom(out + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            return fromDevice(out, n);  // kernels without getrandom
        }
        got += size_t(r);
    }
    return true;
}
