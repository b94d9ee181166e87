#include "netCrc16.h"

#include <array>

namespace {

// The high-byte / low-byte table pair, built once at compile time from the
// polynomial so they cannot drift from the bitwise definition.
struct CrcTables {
    std::array<uint8_t, 256> hi{};
    std::array<uint8_t, 256> lo{};
};

constexpr CrcTables makeTables() {
    CrcTables t{};
    for (int i = 0; i < 256; ++i) {
        uint16_t r = uint16_t(i);
        for (int b = 0; b < 8; ++b) r = (r & 1) ? uint16_t((r >> 1) ^ 0xA001) : uint16_t(r >> 1);
        t.hi[i] = uint8_t(r >> 8);
        t.lo[i] = uint8_t(r & 0xFF);
    }
    return t;
}

constexpr CrcTables kTables = makeTables();

}  // namespace

uint16_t netCrc16(const uint8_t* data, size_t len) {
    uint8_t hi = 0xFF;  // the register's two halves
    uint8_t lo = 0xFF;
    for (size_t i = 0; i < len; ++i) {
        uint8_t idx = lo ^ data[i];
        lo = hi ^ kTables.lo[idx];
        hi = kTables.hi[idx];
    }
    return uint16_t((hi << 8) | lo);
}
