// The receive buffer between the serial read thread and the frame thread.
// Bytes always start at data[0]; the read thread appends at the fill position,
// the frame thread removes from the front. Every change of data or fill is
// made under lock; fill may be read without it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

constexpr int CFG_RX_SIZE = 1024;

struct CfgRxBuffer {
    std::mutex lock;  // the receive lock
    uint8_t data[CFG_RX_SIZE] = {};
    std::atomic<int32_t> fill{0};
    // Counts the clears, so that a frame taken out before one is not removed
    // again from what arrived after it.
    uint32_t generation = 0;
    // The port these bytes come from, as serialOpen named it ("COM3").
    std::string port;
    std::condition_variable arrived;  // notified by every append

    // Bytes appended since the start: data[i] is the stream's byte
    // received - fill + i, so what is told can be placed in the stream.
    uint64_t received = 0;
    // What the telling of received bytes remembers, so a record cut across
    // two pieces keeps its passwords hidden (cfgLinkDiag.h): the stream
    // offset where a record frame seen in what was told ends, and the last
    // bytes told (ending at tailEnd), which may hold the start of a header.
    uint64_t hideUntil = 0;
    uint64_t tailEnd = 0;
    std::vector<uint8_t> tail;
};

extern CfgRxBuffer cfgRx;

// Appends what the read thread just read; bytes beyond the 1024th are dropped.
void cfgRxAppend(const uint8_t* bytes, int count);

// Number of buffered bytes (may be stale by the time it is used).
inline int32_t cfgRxFill() { return cfgRx.fill.load(); }

// Discards every buffered byte: a fragment of an earlier reply never joins
// the next one.
void cfgRxClear();

// Discards every buffered byte as cfgRxClear does and names the port the
// bytes that follow come from; a port's open calls it.
void cfgRxNewPort(const std::string& port);

// Waits, at most ms, until the fill differs from seenFill (bytes arrived or
// the buffer was cleared).
void cfgRxWaitForChange(int32_t seenFill, int ms);
