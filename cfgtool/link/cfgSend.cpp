/*
 * Builds a frame in a local array, cuts the receive buffer back to its complete frames, arms the
 * reply wait and writes, in that order.
 */
#include "cfgSend.h"

#include <mutex>

#include "cfgFrame.h"
#include "cfgLinkDiag.h"
#include "cfgReplyWait.h"
#include "cfgRxBuffer.h"
#include "serial.h"

void cfgRxDropFragment() {
    CfgThrownBytes dropped;
    {
        std::lock_guard<std::mutex> hold(cfgRx.lock);
        const size_t fill = size_t(cfgRx.fill.load());
        size_t kept = 0;
        for (;;) {
            // Steps over complete frames from the front: with frames of 10 and 20 bytes and 5
            // bytes of a third, kept ends at 30.
            const CfgScanResult scan = cfgScanFrame(cfgRx.data + kept, fill - kept, CFG_RX_SIZE);
            if (scan.what != CfgScan::Complete) break;
            kept += scan.frameSize;
        }
        // Must come before fill is lowered, since take reads up to the fill.
        dropped.take(kept);
        cfgRx.fill.store(int32_t(kept));
    }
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
    // Leaves before the buffer or the reply wait is touched, so an unsent frame starts no wait.
    if (n == 0) return;
    cfgRxDropFragment();
    cfgReplyArm();
    writeFrame(frame, n);
}
