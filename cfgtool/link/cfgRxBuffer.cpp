#include "cfgRxBuffer.h"

CfgRxBuffer cfgRx;

void cfgRxAppend(const uint8_t* bytes, int count) {
    if (bytes == nullptr || count <= 0) return;
    std::lock_guard<std::mutex> hold(cfgRx.lock);
    int32_t fill = cfgRx.fill.load();
    for (int i = 0; i < count && fill < CFG_RX_SIZE; ++i) cfgRx.data[fill++] = bytes[i];
    cfgRx.fill.store(fill);
}

void cfgRxClear() {
    std::lock_guard<std::mutex> hold(cfgRx.lock);
    cfgRx.fill.store(0);
}
