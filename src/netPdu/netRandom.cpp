/*
 * Fills random bytes from the source last set, or from netRandomSystem when that is null.
 */
#include "netRandom.h"

#include <atomic>

namespace {
std::atomic<NetRandomSource> randomSource{nullptr};
}

void netRandomSetSource(NetRandomSource source) { randomSource = source; }

bool netRandomBytes(uint8_t* out, size_t n) {
    NetRandomSource source = randomSource.load();
    return (source ? source : netRandomSystem)(out, n);
}
