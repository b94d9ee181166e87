// MD5 message digest (RFC 1321).
#pragma once

#include <cstddef>
#include <cstdint>

struct Md5Ctx {
    uint32_t state[4];
    uint64_t bitCount;
    uint8_t buffer[64];
};

void md5Init(Md5Ctx* ctx);
void md5Update(Md5Ctx* ctx, const void* data, size_t len);
void md5Final(Md5Ctx* ctx, uint8_t digest[16]);

// One-shot digest of a buffer.
void md5(const void* data, size_t len, uint8_t digest[16]);
