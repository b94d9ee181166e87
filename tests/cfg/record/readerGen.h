// Generated readers for the property tests: a device-information reply of
// any kind and version whose record holds settings the tools themselves
// write (texts as long as the pages and the wait login let them be, ports,
// baud codes with 255 for a list left empty, DHCP), and anything at all in
// the bytes the record's mode does not carry. Call inside a property.
#pragma once

#include <rapidcheck.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "configRecord.h"
#include "deviceInfo.h"

namespace readergen {

// Drawn from the whole range in every case: rapidcheck otherwise narrows a
// range by the case's size, which keeps the early cases at its low end.
template <typename T>
T any(T min, T maxExclusive) {
    return *rc::gen::resize(100, rc::gen::inRange(min, maxExclusive));
}
template <typename T>
T anyOf() {
    return *rc::gen::resize(100, rc::gen::arbitrary<T>());
}

// Printable ASCII and a few GBK characters, at most maxBytes bytes.
inline std::string text(size_t minBytes, size_t maxBytes) {
    static const char* const WIDE[] = {"\xD2\xBB", "\xC3\xC5", "\xB2\xD6"};  // 一 门 仓
    // The longest text a field takes is the case most worth trying.
    const size_t want = any(0, 3) == 0 ? maxBytes : any(minBytes, maxBytes + 1);
    std::string s;
    while (s.size() < want) {
        if (s.size() + 2 <= want && any(0, 4) == 0)
            s += WIDE[any(0, 3)];
        else
            s += any<char>(0x20, 0x7F);
    }
    return s;
}

inline void putText(std::vector<uint8_t>& rec, size_t at, const std::string& s) {
    std::memset(&rec[at], 0, CFG_TEXT_FIELD);
    std::memcpy(&rec[at], s.data(), s.size());
}

inline void putBig(std::vector<uint8_t>& rec, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) rec[at + size_t(i)] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

// deviceIdFitsProfile: the device ID from 0 up, as a profile may carry it.
// kind 1..3, or any kind.
inline DeviceInfo reader(bool deviceIdFitsProfile, int ofKind = 0) {
    const int kind = ofKind != 0 ? ofKind : any(1, 4);
    const bool wifi = kind == KIND_WIFI;
    std::vector<uint8_t> rec =
        *rc::gen::resize(100, rc::gen::container<std::vector<uint8_t>>(
                                  cfgRecordSize(kind), rc::gen::arbitrary<uint8_t>()));

    const uint8_t mode = any<uint8_t>(0, 2);
    rec[REC_CONNECT_MODE] = mode;
    // Mode 1: what the page's edits let through; mode 0: the wait login,
    // which fills its field.
    const size_t loginMax = mode == 1 ? 29 : CFG_TEXT_FIELD;
    putText(rec, REC_DEVICE_NAME, text(mode == 1 ? 1 : 0, loginMax));
    putText(rec, REC_DEVICE_PASSWORD, text(mode == 1 ? 1 : 0, loginMax));
    if (mode == 1) putBig(rec, REC_PLATFORM_PORT, uint32_t(any(1, 65536)), 2);
    // Mode 0 as the tools write it leaves the platform 0; some readers may keep theirs.
    if (mode == 0 && any(0, 4) != 0) std::memset(&rec[REC_PLATFORM_IP], 0, 6);
    if (wifi) rec[REC_DHCP] = any<uint8_t>(0, 2);

    const auto baud = [] {
        const uint8_t code = any<uint8_t>(0, 6);
        return code == 5 ? uint8_t(255) : code;
    };
    const auto bit = [] { return any<uint8_t>(0, 2); };
    switch (kind) {
        case KIND_RS485:
            rec[REC_RS485_BAUD] = baud();
            rec[REC_ANTENNA0_BAUD] = baud();
            rec[REC_ANTENNA1_BAUD] = baud();
            rec[REC_DUAL_ANTENNA] = bit();
            break;
        case KIND_SINGLE_ANTENNA:
            rec[REC_ANTENNA1_BAUD] = baud();
            break;
        default:
            rec[REC_ANTENNA0_BAUD] = baud();
            rec[REC_ANTENNA1_BAUD] = baud();
            rec[REC_DUAL_ANTENNA] = bit();
            putText(rec, REC_WIFI_NAME, text(1, 31));
            putText(rec, REC_WIFI_PASSWORD, text(1, 31));
            break;
    }
    const int32_t id = deviceIdFitsProfile ? any<int32_t>(0, std::numeric_limits<int32_t>::max())
                                           : anyOf<int32_t>();
    putBig(rec, wifi ? REC_WIFI_DEVICE_ID : REC_DEVICE_ID, uint32_t(id), 4);

    DeviceInfo info;
    info.kind = uint32_t(kind);
    info.version = any(1u, 4u);  // 1: the pages show no device ID in mode 0
    std::memcpy(info.payload, "GEN V2.1", 8);
    info.payload[CFG_INFO_KIND_AT] = uint8_t(kind);
    std::memcpy(info.payload + CFG_PAYLOAD_RECORD_AT, rec.data(), rec.size());
    info.payloadLength = uint32_t(CFG_PAYLOAD_RECORD_AT + rec.size());
    return info;
}

inline std::vector<uint8_t> recordOf(const DeviceInfo& info) {
    const uint8_t* at = info.payload + CFG_PAYLOAD_RECORD_AT;
    return std::vector<uint8_t>(at, at + cfgRecordSize(int(info.kind)));
}

}  // namespace readergen
