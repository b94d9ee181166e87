/*
 * Builds and checks configuration frames and sends requests through the serial port. Both senders
 * build the frame, drop any cut-off reply from the shared receive buffer, arm the reply wait and
 * then write. Arming must precede the write, or a quick reply could arrive while none is awaited.
 */
#include "cfgFrame.h"

#include <cstring>
#include <mutex>
#include <string>

#include "cfgCrc16.h"
#include "cfgLinkDiag.h"
#include "cfgReplyWait.h"
#include "cfgRxBuffer.h"
#include "serial.h"

size_t cfgBuildFrame(uint8_t version, uint8_t type, const uint8_t* payload, size_t length,
                     uint8_t* out, size_t outSize) {
    // The header test comes before the subtraction, which would wrap for a smaller outSize. With
    // outSize 200 the longest payload is 190.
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
    // Runs after the length and payload are in place, since it reads both; magic, version and type
    // are not covered.
    const uint16_t crc = cfgCrc16(out + 8, length + 2);
    out[6] = uint8_t(crc >> 8);
    out[7] = uint8_t(crc);
    return length + CFG_HEADER_SIZE;
}

CfgScanResult cfgScanFrame(const uint8_t* buf, size_t fill, size_t capacity) {
    if (fill < CFG_HEADER_SIZE) return {CfgScan::Short, 0};
    if (std::memcmp(buf, CFG_MAGIC, 4) != 0) return {CfgScan::BadMagic, 0};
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

// Steps over the complete frames at the front and cuts the buffer there. With 30 bytes holding
// frames of 12 and 10, kept ends at 22 and the last 8 bytes go. Their CRC is not checked here.
void cfgRxDropFragment() {
    CfgThrownBytes dropped;
    {
        std::lock_guard<std::mutex> hold(cfgRx.lock);
        const size_t fill = size_t(cfgRx.fill.load());
        size_t kept = 0;
        for (;;) {
            const CfgScanResult scan = cfgScanFrame(cfgRx.data + kept, fill - kept, CFG_RX_SIZE);
            if (scan.what != CfgScan::Complete) break;
            kept += scan.frameSize;
        }
        // Must copy before the fill is lowered, as take reads up to the current fill.
        dropped.take(kept);
        cfgRx.fill.store(int32_t(kept));
    }
    // Told after the lock is released, so a slow sink does not hold up the users of the buffer.
    dropped.tell();
}

namespace {

void writeFrame(const uint8_t* frame, size_t n) {
    // Told before the write: the reply may be handled before the write returns.
    if (serialIsOpen()) cfgLinkTellSent(frame, n);
    serialWrite(frame, int(n));
}

}  // namespace

void cfgSendRequest() {
    uint8_t frame[CFG_HEADER_SIZE];
    const size_t n = cfgBuildFrame(0, CFG_GET_INFO, nullptr, 0, frame, sizeof frame);
    cfgRxDropFragment();
    cfgReplyArm();
    writeFrame(frame, n);
}

void cfgSendFrame(const uint8_t* payload, int length) {
    if (length < 0) return;
    uint8_t frame[CFG_SEND_AREA];
    const size_t n = cfgBuildFrame(0, CFG_SET, payload, size_t(length), frame, sizeof frame);
    // A refused payload leaves the receive buffer and the reply wait as they were.
    if (n == 0) return;
    cfgRxDropFragment();
    cfgReplyArm();
    writeFrame(frame, n);
}
