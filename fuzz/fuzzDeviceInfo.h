// A reader's information reply as the settings targets take it from their
// input: kind, version, a length byte and the reply's payload.
#pragma once

#include <cstring>
#include <vector>

#include "deviceInfo.h"
#include "fuzzTarget.h"

inline DeviceInfo fuzzDeviceInfo(FuzzReader& in) {
    DeviceInfo info;
    info.kind = in.byte() % 5;
    info.version = in.byte();
    const std::vector<uint8_t> payload = in.bytes(in.byte());
    static_assert(sizeof info.payload >= 255, "a length byte's worth of payload");
    if (!payload.empty()) std::memcpy(info.payload, payload.data(), payload.size());
    info.payloadLength = uint32_t(payload.size());
    return info;
}
