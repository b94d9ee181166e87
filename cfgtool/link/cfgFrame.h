// The "QKNR" configuration frame: layout, building and the checks that cut a
// frame out of received bytes. Plain functions over byte buffers; what writes
// frames to the port is cfgSend.h.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t CFG_MAGIC[4] = {0x51, 0x4B, 0x4E, 0x52};  // "QKNR"
constexpr size_t CFG_HEADER_SIZE = 10;
constexpr size_t CFG_SEND_AREA = 200;  // a sent frame is built in an area this big
constexpr size_t CFG_MAX_SEND_PAYLOAD = CFG_SEND_AREA - CFG_HEADER_SIZE;

enum CfgType : uint8_t {
    CFG_GET_INFO = 1,
    CFG_INFO = 2,
    CFG_SET = 3,
    CFG_SET_ACK = 4,
};

// Builds one frame into out: magic, version, type, CRC over length field and
// payload, length, payload. Returns the frame size, or 0 when the frame does not
// fit outSize (or the payload is null while its length is not 0).
size_t cfgBuildFrame(uint8_t version, uint8_t type, const uint8_t* payload, size_t length,
                     uint8_t* out, size_t outSize);

// What the front of a receive buffer holds.
enum class CfgScan {
    Short,      // fewer than 10 bytes
    BadMagic,   // 10 or more bytes not starting with the magic
    Oversized,  // the length field announces a frame bigger than the buffer can ever hold
    Partial,    // a started frame, short of its size
    Complete,   // a whole frame of frameSize bytes lies at the front
};
struct CfgScanResult {
    CfgScan what;
    size_t frameSize;  // length field + 10 once the header is there, else 0
};
CfgScanResult cfgScanFrame(const uint8_t* buf, size_t fill, size_t capacity);

// True when bytes 6 and 7 of a complete frame hold the CRC of bytes 8 onwards.
bool cfgFrameCrcOk(const uint8_t* frame, size_t frameSize);

// Payload length field (bytes 8 and 9) of a frame whose header is present.
inline size_t cfgFrameLength(const uint8_t* frame) { return size_t(frame[8]) << 8 | frame[9]; }
