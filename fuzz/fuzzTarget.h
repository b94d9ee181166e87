// What every fuzz target is built from: the libFuzzer entry point, which the
// replay program of the normal builds calls too, and a reader that takes an
// input apart without ever reading past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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
        if (n > left_) n = left_;
        std::vector<uint8_t> out(p_, p_ + n);
        p_ += n;
        left_ -= n;
        return out;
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
    explicit FuzzExact(const std::vector<uint8_t>& v) : size_(v.size()), data_(new uint8_t[size_]) {
        for (size_t i = 0; i < size_; ++i) data_[i] = v[i];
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
