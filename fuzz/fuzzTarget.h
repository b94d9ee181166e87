// What every fuzz target is built from: the libFuzzer entry point, which the
// replay program of the normal builds calls too, and a reader that takes an
// input apart without ever reading past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_ASAN 1
#endif
#endif
#ifdef FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A broken invariant ends the run at once, in both builds.
#define FUZZ_CHECK(cond)  \
    do {                  \
        if (!(cond)) {    \
            std::abort(); \
        }                 \
    } while (0)

class FuzzReader {
  public:
    FuzzReader(const uint8_t* data, size_t size) : p_(data), left_(size) {}

    size_t left() const { return left_; }
    uint8_t byte() {
        if (left_ == 0) return 0;
        --left_;
        return *p_++;
    }
    uint16_t big16() {
        uint16_t hi = byte();
        return uint16_t(hi << 8 | byte());
    }
    // Up to n bytes (fewer at the end of the input).
    std::vector<uint8_t> bytes(size_t n) {
        const uint8_t* at = take(&n);
        return std::vector<uint8_t>(at, at + n);
    }
    // The same without a copy: where the up to *n bytes start; *n becomes
    // how many there are.
    const uint8_t* take(size_t* n) {
        if (*n > left_) *n = left_;
        const uint8_t* at = p_;
        p_ += *n;
        left_ -= *n;
        return at;
    }
    // A text whose length is the byte in front of it; it may hold any byte.
    std::string text() {
        std::vector<uint8_t> b = bytes(byte());
        return std::string(b.begin(), b.end());
    }
    std::vector<uint8_t> rest() { return bytes(left_); }

  private:
    const uint8_t* p_;
    size_t left_;
};

// A copy on the heap of exactly the input's size, so the address sanitizer
// sees any read past its end (a stack buffer of the receive path would hide it).
class FuzzExact {
  public:
    explicit FuzzExact(const std::vector<uint8_t>& v) : FuzzExact(v.data(), v.size()) {}
    FuzzExact(const uint8_t* p, size_t n) : size_(n), data_(new uint8_t[n]) {
        for (size_t i = 0; i < n; ++i) data_[i] = p[i];
    }
    ~FuzzExact() { delete[] data_; }
    FuzzExact(const FuzzExact&) = delete;
    FuzzExact& operator=(const FuzzExact&) = delete;
    uint8_t* data() { return data_; }
    size_t size() const { return size_; }

  private:
    size_t size_;
    uint8_t* data_;
};

// Room on the heap for one datagram after another, of up to cap bytes each.
// The bytes past the one held are poisoned, so the address sanitizer sees a
// read past its end as it would in a copy of exactly its size, without an
// allocation for every datagram.
class FuzzSlot {
  public:
    explicit FuzzSlot(size_t cap) : cap_(cap), data_(new uint8_t[cap]) {}
    ~FuzzSlot() {
        unpoison();
        delete[] data_;
    }
    FuzzSlot(const FuzzSlot&) = delete;
    FuzzSlot& operator=(const FuzzSlot&) = delete;
    // Holds the n bytes at p (n <= cap) and returns where they now are.
    uint8_t* hold(const uint8_t* p, size_t n) {
        unpoison();
        if (n) std::memcpy(data_, p, n);
#ifdef FUZZ_ASAN
        ASAN_POISON_MEMORY_REGION(data_ + n, cap_ - n);
#endif
        return data_;
    }

  private:
    void unpoison() {
#ifdef FUZZ_ASAN
        ASAN_UNPOISON_MEMORY_REGION(data_, cap_);
#endif
    }
    size_t cap_;
    uint8_t* data_;
};
