/*
 * Turns link activity into diagnostic events for the installed sink. Bytes are copied and the
 * passwords in the copy masked before the sink sees them, while the caller's frame stays
 * unchanged. Thrown-away bytes take two steps: CfgThrownBytes::take copies them under the buffer
 * lock, and tell reports them once it is released.
 */
#include "cfgLinkDiag.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "cfgCrc16.h"
#include "cfgFrame.h"
#include "cfgRecordLayout.h"
#include "cfgRxBuffer.h"
#include "deviceInfo.h"
#include "serialPath.h"

namespace {

constexpr size_t kSecretAt[] = {REC_DEVICE_PASSWORD, REC_WIFI_PASSWORD};

// Hides the secrets of the frame whose header starts at at; returns where
// to look for the next magic: behind a whole frame, whose bytes are all its
// own, else behind this magic.
size_t hideInFrame(uint8_t* bytes, size_t len, size_t at) {
    uint8_t* f = bytes + at;
    const size_t frameSize = cfgFrameLength(f) + CFG_HEADER_SIZE;
    const size_t held = std::min(frameSize, len - at);  // dropped bytes may end mid-frame
    // The CRC must match too: with a bad one the length may be wrong, and skipping by it could
    // jump over another frame's secrets.
    const bool whole = held == frameSize && cfgFrameCrcOk(f, frameSize);
    size_t recordAt = 0;
    if (f[5] == CFG_SET)
        recordAt = CFG_HEADER_SIZE;
    else if (f[5] == CFG_INFO)
        recordAt = CFG_HEADER_SIZE + CFG_PAYLOAD_RECORD_AT;
    if (recordAt == 0) return whole ? at + frameSize : at + 4;
    for (size_t secret : kSecretAt) {
        const size_t from = recordAt + secret;
        if (from >= held) continue;
        // Clipped to the bytes held, so a field cut off by the end of a fragment is masked as far
        // as it goes.
        std::memset(f + from, '*', std::min(CFG_TEXT_FIELD, held - from));
    }
    if (!whole) return at + 4;
    // Masking changed the payload, so the CRC is made anew and the shown frame still checks out. A
    // frame that came with a bad CRC keeps it.
    const uint16_t crc = cfgCrc16(f + 8, frameSize - 8);
    f[6] = uint8_t(crc >> 8);
    f[7] = uint8_t(crc);
    return at + frameSize;
}

std::string bufferPort() {
    std::lock_guard<std::mutex> hold(cfgRx.lock);
    return cfgRx.port;
}

void tellPort(CfgDiagKind kind, const std::string& port) {
    CfgDiagEvent e{cfgDiagNow(), kind, port.c_str(), nullptr, 0, 0};
    cfgDiagTell(e);
}

}  // namespace

void cfgHideSecrets(uint8_t* bytes, size_t len) {
    if (bytes == nullptr) return;
    size_t at = 0;
    while (at + CFG_HEADER_SIZE <= len) {
        if (std::memcmp(bytes + at, CFG_MAGIC, 4) == 0)
            at = hideInFrame(bytes, len, at);
        else
            ++at;
    }
}

void cfgLinkTellBytes(CfgDiagKind kind, const std::string& port, const uint8_t* bytes, size_t len) {
    if (!cfgDiagOn() || bytes == nullptr) return;
    std::vector<uint8_t> shown(bytes, bytes + len);
    cfgHideSecrets(shown.data(), shown.size());
    const bool frame = kind != CfgDiagKind::Dropped && len > 5;
    CfgDiagEvent e{cfgDiagNow(), kind,         port.c_str(),
                   shown.data(), shown.size(), frame ? bytes[5] : uint8_t(0)};
    cfgDiagTell(e);
}

// The caller must not hold cfgRx.lock, since bufferPort takes it and a std::mutex cannot be locked
// twice by one thread.
void cfgLinkTellSent(const uint8_t* frame, size_t len) {
    if (!cfgDiagOn()) return;
    cfgLinkTellBytes(CfgDiagKind::Sent, bufferPort(), frame, len);
}

void cfgLinkTellOpen(const char* path, bool opened) {
    if (!cfgDiagOn() || path == nullptr) return;
    tellPort(opened ? CfgDiagKind::PortOpened : CfgDiagKind::PortOpenFailed, serialPortName(path));
}

void cfgLinkTellClosed() {
    if (!cfgDiagOn()) return;
    tellPort(CfgDiagKind::PortClosed, bufferPort());
}

// Call with cfgRx.lock held and before the fill is reset. With diagnostics off or nothing beyond
// from, bytes is left as it was, and tell on a fresh object then does nothing.
void CfgThrownBytes::take(size_t from) {
    const size_t fill = size_t(cfgRx.fill.load());
    if (!cfgDiagOn() || from >= fill) return;
    bytes.assign(cfgRx.data + from, cfgRx.data + fill);
    port = cfgRx.port;
}

void CfgThrownBytes::tell() const {
    if (!bytes.empty()) cfgLinkTellBytes(CfgDiagKind::Dropped, port, bytes.data(), bytes.size());
}
