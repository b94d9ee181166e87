/*
 * Builds and reads one payload layout: version text in bytes 0 to 15, kind in byte 16, record from
 * byte 17.
 */
#include "deviceInfo.h"

#include <algorithm>
#include <cstring>

std::vector<uint8_t> cfgEncodeDeviceInfo(const std::string& versionText, uint8_t kind,
                                         const std::vector<uint8_t>& record) {
    // Sized once: growing it trips gcc's bounds warning at -O3.
    std::vector<uint8_t> payload(CFG_PAYLOAD_RECORD_AT + record.size(), 0);
    // A text of 16 or more characters fills the field with no terminating zero; a shorter one is
    // followed by the vector's zeros.
    std::memcpy(payload.data(), versionText.data(), std::min(versionText.size(), CFG_VERSION_TEXT));
    payload[CFG_INFO_KIND_AT] = kind;
    std::copy(record.begin(), record.end(), payload.begin() + CFG_PAYLOAD_RECORD_AT);
    return payload;
}

bool cfgDecodeDeviceInfo(uint8_t version, const uint8_t* payload, size_t length, DeviceInfo& info) {
    // A length of 16 ends just before the kind byte, so 17 is the least accepted.
    if (version == 0 || payload == nullptr || length <= size_t(CFG_INFO_KIND_AT)) return false;
    info.kind = payload[CFG_INFO_KIND_AT];
    const size_t kept = std::min(length, size_t(CFG_INFO_STORE));
    info.payloadLength = uint32_t(kept);
    std::memcpy(info.payload, payload, kept);
    info.version = version;
    return true;
}
