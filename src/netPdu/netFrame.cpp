/*
 * Builds and checks the link's frames and turns them into trace text. The CRC starts at the length
 * field, so magic, version and type lie outside it and are judged by their own tests or left to
 * the caller. Received bytes pass through netShownBytes before they are dumped, and both
 * directions share dumpBytes.
 */
#include "netFrame.h"

#include <cstdio>
#include <cstring>

#include "dbgTrace.h"
#include "netCrc16.h"
#include "netMessages.h"

const NetRoleCodes NET_LISTEN_CODES = {0x20, 0x2C, 0x24};
const NetRoleCodes NET_DIAL_CODES = {0x02, 0x0F, 0x03};

namespace {
const uint8_t kMagic[4] = {'Q', 'K', 'R', 'F'};

// One text per dump, so a dump never interleaves with another thread's trace.
void dumpBytes(NetTracer* to, bool sent, const uint8_t* d, size_t n, size_t hideFrom,
               size_t hideLen) {
    if (!to || !to->tracing()) return;
    // Each byte takes three characters. The loop's margin of 6 leaves room for one more byte, the
    // closing "\r\n" and the terminating NUL.
    char text[32 + 3 * NET_RX_BUF_LEN];
    int at = std::snprintf(text, sizeof text, sent ? "net send %d:" : "net rcv %d:", int(n));
    for (size_t i = 0; i < n && size_t(at) + 6 < sizeof text; ++i) {
        if (i >= hideFrom && i < hideFrom + hideLen) continue;
        at += std::snprintf(text + at, sizeof text - size_t(at), " %02X", d[i]);
    }
    std::snprintf(text + at, sizeof text - size_t(at), "\r\n");
    to->trace(text);
}
}  // namespace

// The length field must be in place before the CRC is taken, because the CRC covers it. A payload
// of 300 bytes gives 0x01, 0x2C in out[8] and out[9], a CRC over 302 bytes and a return value of
// 310.
size_t netFrameBuild(uint8_t* out, uint8_t version, uint8_t type, const uint8_t* payload,
                     size_t len) {
    std::memcpy(out, kMagic, 4);
    out[4] = version;
    out[5] = type;
    out[8] = uint8_t(len >> 8);
    out[9] = uint8_t(len);
    if (len) std::memcpy(out + NET_HEADER_LEN, payload, len);
    uint16_t crc = netCrc16(out + 8, len + 2);
    out[6] = uint8_t(crc >> 8);
    out[7] = uint8_t(crc);
    return len + NET_HEADER_LEN;
}

const uint8_t* netShownBytes(const uint8_t* d, size_t n, bool listening, uint8_t* out) {
    if (!listening || n <= NET_HEADER_LEN || d[5] != CP_AUTH_REQ) return d;
    const uint16_t crc = netCrc16(d + 8, n - 8);
    const bool crcHeld = d[6] == uint8_t(crc >> 8) && d[7] == uint8_t(crc);
    std::memcpy(out, d, NET_HEADER_LEN);
    std::memset(out + NET_HEADER_LEN, '*', n - NET_HEADER_LEN);
    // A CRC that was already wrong is copied unchanged, so a damaged frame is not shown as a good
    // one.
    if (crcHeld) {
        const uint16_t shown = netCrc16(out + 8, n - 8);
        out[6] = uint8_t(shown >> 8);
        out[7] = uint8_t(shown);
    }
    return out;
}

// The role is recognised by its address, so a copy of NET_LISTEN_CODES would not get the blanking.
// The dump comes before the tests so that refused datagrams show up too.
NetFrameCheck netFrameCheck(const uint8_t* d, size_t n, const NetRoleCodes& role, NetTracer* to) {
    if (n < NET_HEADER_LEN) return NetFrameCheck::TooShort;
    if (d[5] != role.tagReport && to && to->tracing()) {
        uint8_t shown[NET_RX_BUF_LEN];
        const size_t len = n < sizeof shown ? n : sizeof shown;
        dumpBytes(to, false, netShownBytes(d, len, &role == &NET_LISTEN_CODES, shown), len, 0, 0);
    }
    if (std::memcmp(d, kMagic, 4) != 0) {
        dbgTrace(to, "msg head error\r\n");
        return NetFrameCheck::BadMagic;
    }
    // The length must match exactly: trailing bytes are refused just like missing ones.
    if (netFramePayloadLen(d) + NET_HEADER_LEN != n) {
        dbgTrace(to, "len wrong\r\n");
        return NetFrameCheck::BadLength;
    }
    uint16_t crc = netCrc16(d + 8, n - 8);
    if (d[6] != uint8_t(crc >> 8) || d[7] != uint8_t(crc)) {
        dbgTrace(to, "crc error\r\n");
        return NetFrameCheck::BadCrc;
    }
    if (d[5] < role.typeMin || d[5] > role.typeMax) return NetFrameCheck::BadType;
    return NetFrameCheck::Ok;
}

void netSendDump(NetTracer* to, const uint8_t* frame, size_t len, size_t hideFrom, size_t hideLen) {
    dumpBytes(to, true, frame, len, hideFrom, hideLen);
}
