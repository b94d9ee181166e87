// The link frame: "QKRF", version, type, CRC (high byte first) over the
// length field and payload, big-endian length, payload.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbgTrace.h"

constexpr size_t NET_HEADER_LEN = 10;
constexpr size_t NET_RX_BUF_LEN = 1024;
constexpr size_t NET_MAX_PAYLOAD = NET_RX_BUF_LEN - NET_HEADER_LEN;
constexpr uint8_t NET_VERSION_2 = 2;
constexpr uint8_t NET_VERSION_4 = 4;

// What a role accepts: its type range and its tag-report code (never dumped).
struct NetRoleCodes {
    uint8_t typeMin;
    uint8_t typeMax;
    uint8_t tagReport;
};
extern const NetRoleCodes NET_LISTEN_CODES;
extern const NetRoleCodes NET_DIAL_CODES;

// Writes the frame into out (room for len + 10 bytes); returns its length.
size_t netFrameBuild(uint8_t* out, uint8_t version, uint8_t type, const uint8_t* payload,
                     size_t len);

enum class NetFrameCheck { Ok, TooShort, BadMagic, BadLength, BadCrc, BadType };

// Checks a received datagram of n bytes in the fixed order, making the receive
// dump and the failure traces on the way (to: where they go; nullptr none).
NetFrameCheck netFrameCheck(const uint8_t* d, size_t n, const NetRoleCodes& role,
                            NetTracer* to = nullptr);

inline uint8_t netFrameType(const uint8_t* frame) { return frame[5]; }
inline uint8_t netFrameVersion(const uint8_t* frame) { return frame[4]; }
inline const uint8_t* netFramePayload(const uint8_t* frame) { return frame + NET_HEADER_LEN; }
inline size_t netFramePayloadLen(const uint8_t* frame) { return size_t(frame[8] << 8 | frame[9]); }

// The reader's answer to the challenge (CP_AUTH_REQ, listening role) with the
// challenge sent before it gives a short device password away to a brute
// force: what is shown or saved of a received datagram holds '*' for its
// payload, its CRC made anew when it held, so the verdict still reads from
// it. Returns d itself, or out (room for n bytes) holding the blanked copy.
const uint8_t* netShownBytes(const uint8_t* d, size_t n, bool listening, uint8_t* out);

// Trace of a sent frame; the bytes [hideFrom, hideFrom + hideLen) stay out of it.
void netSendDump(NetTracer* to, const uint8_t* frame, size_t len, size_t hideFrom = 0,
                 size_t hideLen = 0);
