/*
 * Checks netCrc16 and the MD5 functions against known values and against a second way to the same
 * result. The CRC is compared with a plain bit-by-bit loop over random bytes, the MD5 digest of a
 * message in one call with that of the same message in two updates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "md5.h"
#include "netCrc16.h"

namespace {

// The reference for the tables: start at 0xFFFF, take the low bit first, and XOR 0xA001 in when a
// set bit is shifted out.
uint16_t crcBitwise(const uint8_t* p, size_t n) {
    uint16_t r = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        r ^= p[i];
        for (int b = 0; b < 8; ++b) r = (r & 1) ? uint16_t((r >> 1) ^ 0xA001) : uint16_t(r >> 1);
    }
    return r;
}

std::string hex(const uint8_t* d, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[d[i] >> 4];
        s += digits[d[i] & 15];
    }
    return s;
}

}  // namespace

TEST(NetCrc16, KnownValues) {
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(netCrc16(digits, 9), 0x4B37);
    const uint8_t zeroLength[] = {0, 0};
    // Two zero bytes are the length field of a frame without payload, hence the B0 01 in such
    // frames.
    EXPECT_EQ(netCrc16(zeroLength, 2), 0xB001);
    EXPECT_EQ(netCrc16(nullptr, 0), 0xFFFF);
}

TEST(NetCrc16, TablesAgreeWithBitwiseDefinition) {
    // The fixed seed gives the same bytes on each run.
    std::mt19937 gen(12345);
    std::vector<uint8_t> buf(1100);
    for (auto& b : buf) b = uint8_t(gen());
    for (size_t n : {1u, 2u, 7u, 255u, 256u, 1016u, 1100u})
        EXPECT_EQ(netCrc16(buf.data(), n), crcBitwise(buf.data(), n)) << n;
}

TEST(Md5, Rfc1321Suite) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        uint8_t d[16];
        md5(c.in, std::strlen(c.in), d);
        EXPECT_EQ(hex(d, 16), c.out) << '"' << c.in << '"';
    }
}

TEST(Md5, PiecewiseUpdatesGiveTheSameDigest) {
    // 288 bytes: the size of the challenge check, across block borders.
    std::vector<uint8_t> msg(288);
    for (size_t i = 0; i < msg.size(); ++i) msg[i] = uint8_t(i * 7 + 3);
    uint8_t whole[16];
    md5(msg.data(), msg.size(), whole);
    // The cuts lie around the 64-byte block and around 56, where the padding's 8-byte length stops
    // fitting; 65 leaves one byte waiting for 63 more.
    for (size_t cut : {1u, 55u, 56u, 63u, 64u, 65u, 256u}) {
        Md5Ctx ctx;
        md5Init(&ctx);
        md5Update(&ctx, msg.data(), cut);
        md5Update(&ctx, msg.data() + cut, msg.size() - cut);
        uint8_t parts[16];
        md5Final(&ctx, parts);
        EXPECT_EQ(hex(parts, 16), hex(whole, 16)) << cut;
    }
}
