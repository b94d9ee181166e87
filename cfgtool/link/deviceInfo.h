// What a device-information reply leaves for the configuration tool's window
// side, and the countdown of an awaited reply.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int CFG_INFO_STORE = 512;        // payload bytes a DeviceInfo keeps
constexpr int CFG_INFO_KIND_AT = 16;       // payload offset of the reader kind
constexpr unsigned WM_DEVICE_INFO = 1025;  // WM_USER + 1, to the main window
constexpr size_t CFG_PORT_NAME_MAX = 9;    // characters of port list 1001 a page opens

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

// Timer ticks left before a missing reply is reported; 0 when none is awaited.
// The pages set and count it on the user-interface thread, the frame thread
// clears it when a reply arrives.
extern std::atomic<int32_t> replyCountdown;
