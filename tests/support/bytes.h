// Byte-vector helpers for frame tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "netFrame.h"

using Bytes = std::vector<uint8_t>;

// The vector gets its full size first, because netFrameBuild writes header and payload through a
// raw pointer.
inline Bytes frameOf(uint8_t version, uint8_t type, const Bytes& payload) {
    Bytes f(payload.size() + NET_HEADER_LEN);
    netFrameBuild(f.data(), version, type, payload.data(), payload.size());
    return f;
}
