// A reader's device information: the CFG_INFO payload as a reader builds it,
// what the link keeps of one it receives, and the countdown of an awaited
// reply.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int CFG_INFO_STORE = 512;           // payload bytes a DeviceInfo keeps
constexpr size_t CFG_VERSION_TEXT = 16;       // the version text at the payload's start
constexpr int CFG_INFO_KIND_AT = 16;          // payload offset of the reader kind
constexpr size_t CFG_PAYLOAD_RECORD_AT = 17;  // record offset within a device-info payload
constexpr unsigned WM_DEVICE_INFO = 1025;     // WM_USER + 1, to the main window
constexpr size_t CFG_PORT_NAME_MAX = 9;       // characters of port list 1001 a page opens

struct DeviceInfo {
    int32_t portIndex = -1;  // selection of port list 1001 when the reply was handled
    // Text of port list 1001 then: the port that was asked. A configuration
    // page reopens this one; the index may name another port in a later list.
    std::string portName;
    uint32_t kind = 0;  // payload byte 16
    uint8_t payload[CFG_INFO_STORE] = {};
    uint32_t payloadLength = 0;  // bytes of this reply copied into payload
    uint32_t version = 0;        // frame version byte; never 0 here
};

// The CFG_INFO payload of a reader: its version text (cut to 16 bytes, the
// rest zero), its kind, then its record.
std::vector<uint8_t> cfgEncodeDeviceInfo(const std::string& versionText, uint8_t kind,
                                         const std::vector<uint8_t>& record);

// Reads a CFG_INFO reply of that frame version into info: kind, version and
// the payload's first CFG_INFO_STORE bytes; the bytes of info beyond a
// shorter payload stay as they were. False, and info untouched, for a reply
// the tool takes nothing from: version 0 (a reader it does not serve) or a
// payload without a kind byte.
bool cfgDecodeDeviceInfo(uint8_t version, const uint8_t* payload, size_t length, DeviceInfo& info);

// Timer ticks left before a missing reply is reported; 0 when none is awaited.
// The pages set and count it on the user-interface thread, the frame thread
// clears it when a reply arrives.
extern std::atomic<int32_t> replyCountdown;
