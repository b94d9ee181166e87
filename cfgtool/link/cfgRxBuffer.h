// The receive buffer between the serial read thread and the frame thread.
// Bytes always start at data[0]; the read thread appends at the fill position,
// the frame thread removes from the front. Every change of data or fill is
// made under lock; fill may be read without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

constexpr int CFG_RX_SIZE = 1024;

struct CfgRxBuffer {
    std::mutex lock;  // the receive lock
    uint8_t data[CFG_RX_SIZE] = {};
    std::atomic<int32_t> fill{0};
};

extern CfgRxBuffer cfgRx;

// Appends what the read thread just read; bytes beyond the 1024th are dropped.
void cfgRxAppend(const uint8_t* bytes, int count);

// Number of buffered bytes (may be stale by the time it is used).
inline int32_t cfgRxFill() { return cfgRx.fill.load(); }

// Discards every buffered byte.
void cfgRxClear();
