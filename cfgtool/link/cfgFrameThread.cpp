#include "cfgFrameThread.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "cfgDiag.h"
#include "cfgFrame.h"
#include "cfgLinkDiag.h"
#include "cfgLinkEvents.h"
#include "cfgReplyWait.h"
#include "cfgRxBuffer.h"
#include "deviceInfo.h"
#include "serial.h"

namespace {

// Touched by the frame thread only. Bytes beyond a short reply keep what an
// earlier reply left, as the pages expect.
DeviceInfo storedInfo;

constexpr int kPartialWaitMs = 50;

void pauseOneMs() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// What a whole frame that came in is to the operator.
CfgDiagKind arrivalKind(const uint8_t* frame, size_t frameSize, bool crcOk) {
    if (!crcOk) return CfgDiagKind::BadCrc;
    // cfgOnDeviceInfo takes nothing from it; the reply wait runs on.
    if (frame[5] == CFG_INFO && frame[4] != 0 &&
        frameSize - CFG_HEADER_SIZE <= size_t(CFG_INFO_KIND_AT))
        return CfgDiagKind::ShortInfo;
    const bool reply = frame[5] == CFG_INFO || frame[5] == CFG_SET_ACK;
    return reply && cfgReplyTicksLeft() == 0 ? CfgDiagKind::LateReply : CfgDiagKind::Received;
}

}  // namespace

CfgStep cfgFrameStep(CfgFrameScanState& state, void (*pause)()) {
    if (cfgRxFill() < int32_t(CFG_HEADER_SIZE)) {
        if (pause) pause();
        if (cfgRxFill() == 0) return CfgStep::Empty;
        if (++state.idleCount < CFG_IDLE_POLLS) return CfgStep::Fragment;
        // As cfgRxClear, keeping the bytes for the diagnostics.
        CfgThrownBytes thrown;
        {
            std::lock_guard<std::mutex> hold(cfgRx.lock);
            thrown.take(0);
            cfgRx.fill.store(0);
            ++cfgRx.generation;
        }
        cfgRx.arrived.notify_all();
        thrown.tell();
        state.idleCount = 0;
        return CfgStep::Discarded;
    }
    state.idleCount = 0;

    uint8_t frame[CFG_RX_SIZE];
    uint8_t hidden[CFG_RX_SIZE];
    size_t frameSize = 0;
    uint32_t generation = 0;
    std::string port;
    CfgThrownBytes thrown;
    {
        std::lock_guard<std::mutex> hold(cfgRx.lock);
        generation = cfgRx.generation;
        port = cfgRx.port;
        const CfgScanResult scan = cfgScanFrame(cfgRx.data, size_t(cfgRx.fill.load()), CFG_RX_SIZE);
        if (scan.what == CfgScan::BadMagic || scan.what == CfgScan::Oversized) {
            thrown.take(0);
            cfgRx.fill.store(0);
        } else if (scan.what != CfgScan::Complete) {
            return CfgStep::Partial;
        } else {
            frameSize = scan.frameSize;
            std::memcpy(frame, cfgRx.data, frameSize);
            std::memcpy(hidden, frame, frameSize);
            cfgHideReceived(hidden, frameSize, cfgRx.received - uint64_t(cfgRx.fill.load()));
        }
    }
    if (frameSize == 0) {
        thrown.tell();
        return CfgStep::Discarded;
    }

    // Dispatch may wait on the events' receiver; the read thread keeps appending meanwhile.
    cfgDispatchFrame(frame, frameSize, port, hidden);

    std::lock_guard<std::mutex> hold(cfgRx.lock);
    // Cleared meanwhile (a new request, a reopened port): what is there now
    // came after the frame.
    if (cfgRx.generation != generation) return CfgStep::Dispatched;
    const int32_t rest = cfgRx.fill.load() - int32_t(frameSize);
    std::memmove(cfgRx.data, cfgRx.data + frameSize, size_t(rest));
    cfgRx.fill.store(rest);
    return CfgStep::Dispatched;
}

void cfgFrameThreadRun(const std::atomic<bool>& stop) {
    CfgFrameScanState state;
    while (!stop.load()) {
        // A started frame waits for its next bytes, woken as they arrive; the
        // bound only lets the thread look at stop now and then.
        const int32_t seen = cfgRxFill();
        if (cfgFrameStep(state, pauseOneMs) == CfgStep::Partial)
            cfgRxWaitForChange(seen, kPartialWaitMs);
    }
}

void cfgFrameThread() {
    static const std::atomic<bool> never{false};
    cfgFrameThreadRun(never);
}

void cfgDispatchFrame(const uint8_t* frame, size_t frameSize, const std::string& port,
                      const uint8_t* hidden) {
    const bool crcOk = cfgFrameCrcOk(frame, frameSize);
    // Told before the handling, which may close the port or end the wait.
    if (cfgDiagOn() && frameSize >= CFG_HEADER_SIZE)
        cfgLinkTellBytes(arrivalKind(frame, frameSize, crcOk), port, frame, frameSize, hidden);
    if (!crcOk) return;
    switch (frame[5]) {
        case CFG_INFO:
            cfgOnDeviceInfo(port, frame[4], frame + CFG_HEADER_SIZE, frameSize - CFG_HEADER_SIZE);
            break;
        case CFG_SET_ACK:
            cfgReplyEnd();
            if (CfgLinkEvents* events = cfgLinkEvents()) events->setAcknowledged();
            break;
        default:
            break;
    }
}

void cfgOnDeviceInfo(const std::string& port, uint8_t version, const uint8_t* payload,
                     size_t length) {
    CfgLinkEvents* events = cfgLinkEvents();
    if (version == 0) {
        if (events) events->readerTooOld();
        return;
    }
    // Without a kind byte there is nothing to show; the reply wait reports it.
    if (!cfgDecodeDeviceInfo(version, payload, length, storedInfo)) return;

    // The exchange is over: the front end opens the port again if it goes on.
    serialClose();
    cfgReplyEnd();
    storedInfo.portName = port;
    if (events) {
        const DeviceInfo handed = storedInfo;
        events->deviceInfo(handed);
    }
}

void cfgLinkReset() {
    cfgRxNewPort(std::string());
    cfgReplyEnd();
    storedInfo = DeviceInfo{};
    cfgSetLinkEvents(nullptr);
}
