// The configuration frame thread's cutting and dispatch, stepped without
// threads or pauses over bytes that arrive in arbitrary chunks.
// Input: one flags byte, then chunks, each a length byte and its bytes; a
// chunk of length 0 stands for a quiet line (enough idle polls to give up a
// fragment).
#include <vector>

#include "cfgCrc16.h"
#include "cfgDiag.h"
#include "cfgFrame.h"
#include "cfgFrameThread.h"
#include "cfgLinkEventsCheck.h"
#include "cfgRxBuffer.h"
#include "deviceInfo.h"

namespace {

enum Flags : uint8_t {
    FIX_CRC = 1 << 0,    // frames that start where the cutter would look get a right CRC
    NO_EVENTS = 1 << 1,  // no receiver of the link's events installed
    DIAG = 1 << 2,       // a diagnostics sink installed, which checks what it is told
};

// What the link tells its diagnostics: bytes within the buffer's size, a
// frame that was taken still whole and right after the passwords are starred.
void checkDiag(const CfgDiagEvent& e) {
    FUZZ_CHECK(e.port != nullptr);
    if (e.bytes == nullptr) {
        FUZZ_CHECK(e.kind >= CfgDiagKind::PortOpened);
        return;
    }
    FUZZ_CHECK(e.len > 0 && e.len <= size_t(CFG_RX_SIZE));
    unsigned sum = 0;
    for (size_t i = 0; i < e.len; ++i) sum += e.bytes[i];  // every byte readable
    (void)sum;
    if (e.kind == CfgDiagKind::Received || e.kind == CfgDiagKind::LateReply)
        FUZZ_CHECK(cfgFrameCrcOk(e.bytes, e.len) && e.type == e.bytes[5]);
    if (e.kind == CfgDiagKind::BadCrc) FUZZ_CHECK(e.len >= CFG_HEADER_SIZE);
}
const CfgDiagSink diagCheck{checkDiag};

// Walks the stream as the cutter would if nothing were dropped and puts the
// right CRC into every whole frame on the way.
void fixCrcs(std::vector<uint8_t>& s) {
    size_t at = 0;
    while (at + CFG_HEADER_SIZE <= s.size()) {
        const CfgScanResult r = cfgScanFrame(s.data() + at, s.size() - at, CFG_RX_SIZE);
        if (r.what != CfgScan::Complete) return;
        const uint16_t crc = cfgCrc16(s.data() + at + 8, r.frameSize - 8);
        s[at + 6] = uint8_t(crc >> 8);
        s[at + 7] = uint8_t(crc);
        at += r.frameSize;
    }
}

// Steps until the thread would wait for more bytes; bounded.
void drain(CfgFrameScanState& state) {
    for (int i = 0; i < 4 * CFG_RX_SIZE; ++i) {
        const int32_t before = cfgRxFill();
        const CfgStep step = cfgFrameStep(state, nullptr);
        const int32_t after = cfgRxFill();
        FUZZ_CHECK(after >= 0 && after <= CFG_RX_SIZE);
        if (step == CfgStep::Dispatched || step == CfgStep::Discarded) FUZZ_CHECK(after < before);
        if (step == CfgStep::Empty || step == CfgStep::Fragment || step == CfgStep::Partial) return;
    }
    FUZZ_CHECK(false);  // the cutter never makes this many passes over 1024 bytes
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader in(data, size);
    const uint8_t flags = in.byte();

    std::vector<std::vector<uint8_t>> chunks;
    std::vector<uint8_t> stream;
    while (in.left() > 0) {
        chunks.push_back(in.bytes(in.byte()));
        stream.insert(stream.end(), chunks.back().begin(), chunks.back().end());
    }
    if (flags & FIX_CRC) {
        fixCrcs(stream);
        size_t at = 0;
        for (auto& c : chunks) {
            for (auto& b : c) b = stream[at++];
        }
    }

    cfgLinkReset();
    cfgRxNewPort(FUZZ_PORT);
    cfgReplyArm();
    FuzzLinkEvents events;
    if (!(flags & NO_EVENTS)) cfgSetLinkEvents(&events);
    cfgDiagInstall((flags & DIAG) ? &diagCheck : nullptr);
    CfgFrameScanState state;
    for (const auto& c : chunks) {
        if (c.empty()) {
            for (int i = 0; i < CFG_IDLE_POLLS; ++i) drain(state);
            continue;
        }
        FuzzExact bytes(c);
        cfgRxAppend(bytes.data(), int(bytes.size()));
        drain(state);
    }
    cfgDiagInstall(nullptr);
    cfgLinkReset();
    return 0;
}
