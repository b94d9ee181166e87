// A reader's device information: the CFG_INFO payload as a reader builds it,
// and what the link keeps of one it receives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int CFG_INFO_STORE = 512;           // payload bytes a DeviceInfo keeps
constexpr size_t CFG_VERSION_TEXT = 16;       // the version text at the payload's start
constexpr int CFG_INFO_KIND_AT = 16;          // payload offset of the reader kind
constexpr size_t CFG_PAYLOAD_RECORD_AT = 17;  // record offset within a device-info payload

struct DeviceInfo {
    // The port the reply came from, as it was opened but without a leading
    // "\\.\" ("COM3", or a device path): the port that was asked.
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
