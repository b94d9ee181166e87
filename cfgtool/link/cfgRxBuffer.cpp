/*
 * Fills, empties and waits on the one receive buffer: each change is made under its lock, and
 * waiters are woken once the lock is free again.
 */
#include "cfgRxBuffer.h"

#include <chrono>

CfgRxBuffer cfgRx;

void cfgRxAppend(const uint8_t* bytes, int count) {
    if (bytes == nullptr || count <= 0) return;
    {
        std::lock_guard<std::mutex> hold(cfgRx.lock);
        int32_t fill = cfgRx.fill.load();
        const int32_t before = fill;
        for (int i = 0; i < count && fill < CFG_RX_SIZE; ++i) cfgRx.data[fill++] = bytes[i];
        cfgRx.fill.store(fill);
        // Counts only the bytes stored: 10 bytes arriving at fill 1020 add 4, so received - fill
        // stays the stream offset of data[0].
        cfgRx.received += uint64_t(fill - before);
    }
    cfgRx.arrived.notify_all();
}

void cfgRxClear() {
    {
        std::lock_guard<std::mutex> hold(cfgRx.lock);
        cfgRx.fill.store(0);
        ++cfgRx.generation;
    }
    cfgRx.arrived.notify_all();
}

void cfgRxNewPort(const std::string& port) {
    {
        std::lock_guard<std::mutex> hold(cfgRx.lock);
        cfgRx.fill.store(0);
        ++cfgRx.generation;
        cfgRx.port = port;
        // A record cut on the earlier port never goes on here.
        cfgRx.hideUntil = 0;
        cfgRx.tail.clear();
    }
    cfgRx.arrived.notify_all();
}

void cfgRxWaitForChange(int32_t seenFill, int ms) {
    std::unique_lock<std::mutex> hold(cfgRx.lock);
    // Returns at once when the fill already differs; a buffer cleared and refilled to exactly
    // seenFill looks unchanged.
    cfgRx.arrived.wait_for(hold, std::chrono::milliseconds(ms),
                           [seenFill] { return cfgRx.fill.load() != seenFill; });
}
