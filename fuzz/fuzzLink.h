// Fixed values the receive-path targets and the corpus generator share, so
// initial inputs can carry a right answer to the target's challenge.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "netTypes.h"

constexpr NetAddr FUZZ_READER{0x7F000001, 4099};  // the reader, 127.0.0.1
constexpr NetAddr FUZZ_OTHER{0x7F000002, 5000};   // anybody else, 127.0.0.2
constexpr const char* FUZZ_DEV_NAME = "dev001";
constexpr const char* FUZZ_DEV_PASSWORD = "602417";

// Input of the receive-path targets: one flags byte, then datagrams, each a
// two-byte length (high byte first; bit 15 marks a datagram from FUZZ_OTHER)
// followed by its bytes.
enum FuzzRecvFlags : uint8_t {
    FUZZ_LOGGED_IN = 1 << 0,       // the reader is logged in at the start
    FUZZ_FIX_FRAMES = 1 << 1,      // length field and CRC of every datagram made right
    FUZZ_TICK_EACH = 1 << 2,       // netTick and the ageing tick after every datagram
    FUZZ_READER_V4 = 1 << 3,       // readerVersion 4 (dialing role), else 2
    FUZZ_CHALLENGE_OPEN = 1 << 4,  // a challenge is pending at the start (listening role)
};
constexpr uint16_t FUZZ_FROM_OTHER = 0x8000;

// The challenge the targets' random source gives: byte i is i * 37 + 11,
// which repeats every 256 bytes. Copied from a table made once, as every
// login request asks for one.
inline bool fuzzChallenge(uint8_t* out, size_t n) {
    static const std::array<uint8_t, 256> pattern = [] {
        std::array<uint8_t, 256> p{};
        for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 37 + 11);
        return p;
    }();
    for (size_t at = 0; at < n; at += pattern.size())
        std::memcpy(out + at, pattern.data(), std::min(pattern.size(), n - at));
    return true;
}
