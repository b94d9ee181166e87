/*
 * Builds configuration frames and checks received ones. A receiver first lets cfgScanFrame find
 * the frame's size, then passes a complete frame to cfgFrameCrcOk, as the scan does not look at
 * the CRC.
 */
#include "cfgFrame.h"

#include <cstring>

#include "cfgCrc16.h"

size_t cfgBuildFrame(uint8_t version, uint8_t type, const uint8_t* payload, size_t length,
                     uint8_t* out, size_t outSize) {
    // outSize is checked against the header first, so the subtraction cannot wrap.
    if (out == nullptr || length > 0xFFFF || outSize < CFG_HEADER_SIZE ||
        length > outSize - CFG_HEADER_SIZE)
        return 0;
    if (payload == nullptr && length != 0) return 0;
    std::memcpy(out, CFG_MAGIC, 4);
    out[4] = version;
    out[5] = type;
    out[8] = uint8_t(length >> 8);
    out[9] = uint8_t(length);
    if (length != 0) std::memcpy(out + CFG_HEADER_SIZE, payload, length);
    // Runs after the length and payload are in place, as it covers both; the 2 is the length
    // field.
    const uint16_t crc = cfgCrc16(out + 8, length + 2);
    out[6] = uint8_t(crc >> 8);
    out[7] = uint8_t(crc);
    return length + CFG_HEADER_SIZE;
}

CfgScanResult cfgScanFrame(const uint8_t* buf, size_t fill, size_t capacity) {
    if (fill < CFG_HEADER_SIZE) return {CfgScan::Short, 0};
    if (std::memcmp(buf, CFG_MAGIC, 4) != 0) return {CfgScan::BadMagic, 0};
    // Length bytes 0x01 0x2C give 300, so a frame of 310.
    const size_t frameSize = cfgFrameLength(buf) + CFG_HEADER_SIZE;
    // Such a frame can never complete; waiting for it would block the link for good.
    if (frameSize > capacity) return {CfgScan::Oversized, frameSize};
    if (fill < frameSize) return {CfgScan::Partial, frameSize};
    return {CfgScan::Complete, frameSize};
}

bool cfgFrameCrcOk(const uint8_t* frame, size_t frameSize) {
    if (frame == nullptr || frameSize < CFG_HEADER_SIZE) return false;
    const uint16_t stored = uint16_t(frame[6] << 8 | frame[7]);
    return cfgCrc16(frame + 8, frameSize - 8) == stored;
}
