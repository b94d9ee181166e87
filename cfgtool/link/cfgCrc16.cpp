/*
 * Feeds each byte in low bit first, folding in the polynomial whenever a set bit is shifted out.
 */
#include "cfgCrc16.h"

uint16_t cfgCrc16(const uint8_t* data, size_t count) {
    if (data == nullptr || count == 0) return 0;
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool out = crc & 1;
            crc >>= 1;
            if (out) crc ^= 0xA001;
        }
    }
    return crc;
}
