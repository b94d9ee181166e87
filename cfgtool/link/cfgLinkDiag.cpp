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
// Bytes at the end of a piece that may be a header cut in two.
constexpr size_t kHeaderCut = CFG_HEADER_SIZE - 1;

struct Hiding {
    size_t afterWhole = 0;  // just behind the last whole frame
    size_t recordEnd = 0;   // end of a record frame cut off by the end of the bytes; 0: none
};

// Hides, in out, the secrets of the frame whose header starts at at in; returns
// where to look for the next magic: behind a whole frame, whose bytes are
// all its own, else behind this magic. Headers are read from in, which the
// starring of an earlier frame never changes.
size_t hideInFrame(const uint8_t* in, uint8_t* out, size_t len, size_t at, Hiding& h) {
    const uint8_t* f = in + at;
    const size_t frameSize = cfgFrameLength(f) + CFG_HEADER_SIZE;
    const size_t held = std::min(frameSize, len - at);  // dropped bytes may end mid-frame
    const bool whole = held == frameSize && cfgFrameCrcOk(f, frameSize);
    size_t recordAt = 0;
    if (f[5] == CFG_SET)
        recordAt = CFG_HEADER_SIZE;
    else if (f[5] == CFG_INFO)
        recordAt = CFG_HEADER_SIZE + CFG_PAYLOAD_RECORD_AT;
    if (recordAt == 0) {
        if (!whole) return at + 4;
        h.afterWhole = at + frameSize;
        return h.afterWhole;
    }
    if (held < frameSize) h.recordEnd = std::max(h.recordEnd, at + frameSize);
    for (size_t secret : kSecretAt) {
        const size_t from = recordAt + secret;
        if (from >= held) continue;
        std::memset(out + at + from, '*', std::min(CFG_TEXT_FIELD, held - from));
    }
    if (!whole) return at + 4;
    const uint16_t crc = cfgCrc16(out + at + 8, frameSize - 8);
    out[at + 6] = uint8_t(crc >> 8);
    out[at + 7] = uint8_t(crc);
    h.afterWhole = at + frameSize;
    return h.afterWhole;
}

Hiding hideFrames(uint8_t* bytes, size_t len) {
    const std::vector<uint8_t> in(bytes, bytes + len);
    Hiding h;
    size_t at = 0;
    while (at + CFG_HEADER_SIZE <= len) {
        if (std::memcmp(in.data() + at, CFG_MAGIC, 4) == 0)
            at = hideInFrame(in.data(), bytes, len, at, h);
        else
            ++at;
    }
    return h;
}

void tellShown(CfgDiagKind kind, const std::string& port, const uint8_t* shown, size_t len,
               uint8_t type) {
    CfgDiagEvent e{cfgDiagNow(), kind, port.c_str(), shown, len, type};
    cfgDiagTell(e);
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
    if (bytes != nullptr) hideFrames(bytes, len);
}

void cfgHideReceived(uint8_t* bytes, size_t len, uint64_t at) {
    if (bytes == nullptr || len == 0) return;
    // A whole frame with a good CRC is what it says: a cut record ended before it.
    const CfgScanResult front = cfgScanFrame(bytes, len, len);
    const bool wholeFront =
        front.what == CfgScan::Complete && cfgFrameCrcOk(bytes, front.frameSize);
    if (wholeFront) cfgRx.hideUntil = std::min(cfgRx.hideUntil, at);
    // The rest of a record whose header was told before: its fields cannot
    // be placed once bytes went missing, so all of it is hidden.
    const size_t inRecord =
        cfgRx.hideUntil > at ? size_t(std::min<uint64_t>(len, cfgRx.hideUntil - at)) : 0;

    // Read behind the bytes told last, where a header may have begun; not
    // in front of a whole frame, which a header cut before it cannot reach.
    std::vector<uint8_t> raw;
    if (cfgRx.tailEnd == at && !wholeFront) raw = cfgRx.tail;
    const size_t lead = raw.size();
    raw.insert(raw.end(), bytes, bytes + len);
    std::vector<uint8_t> shown = raw;
    const Hiding h = hideFrames(shown.data(), shown.size());
    std::copy(shown.begin() + long(lead), shown.end(), bytes);
    std::memset(bytes, '*', inRecord);

    const uint64_t viewAt = at - lead;
    if (h.recordEnd != 0) cfgRx.hideUntil = std::max(cfgRx.hideUntil, viewAt + h.recordEnd);
    const size_t cutFrom =
        std::max(h.afterWhole, raw.size() > kHeaderCut ? raw.size() - kHeaderCut : 0);
    cfgRx.tail.assign(raw.begin() + long(cutFrom), raw.end());
    cfgRx.tailEnd = at + len;
}

void cfgLinkTellBytes(CfgDiagKind kind, const std::string& port, const uint8_t* bytes, size_t len,
                      const uint8_t* hidden) {
    if (!cfgDiagOn() || bytes == nullptr) return;
    std::vector<uint8_t> shown;
    if (hidden == nullptr) {
        shown.assign(bytes, bytes + len);
        cfgHideSecrets(shown.data(), shown.size());
        hidden = shown.data();
    }
    const bool frame = kind != CfgDiagKind::Dropped && len > 5;
    tellShown(kind, port, hidden, len, frame ? bytes[5] : uint8_t(0));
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

void CfgThrownBytes::take(size_t from) {
    const size_t fill = size_t(cfgRx.fill.load());
    if (from >= fill) return;
    bytes.assign(cfgRx.data + from, cfgRx.data + fill);
    // Hidden even while no one listens: a sink installed later may hear the rest.
    cfgHideReceived(bytes.data(), bytes.size(), cfgRx.received - fill + from);
    if (!cfgDiagOn()) {
        bytes.clear();
        return;
    }
    port = cfgRx.port;
}

void CfgThrownBytes::tell() const {
    if (!bytes.empty()) tellShown(CfgDiagKind::Dropped, port, bytes.data(), bytes.size(), 0);
}
