// Frames as a reader sends them, for feeding the receive buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cfgFrame.h"
#include "cfgRecordLayout.h"
#include "deviceInfo.h"

inline std::vector<uint8_t> readerFrame(uint8_t version, uint8_t type,
                                        const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> f(payload.size() + CFG_HEADER_SIZE);
    f.resize(cfgBuildFrame(version, type, payload.data(), payload.size(), f.data(), f.size()));
    return f;
}

// A device-info payload: version text, kind byte, then a record of recordSize
// bytes whose bytes count up from 1.
inline std::vector<uint8_t> infoPayload(uint8_t kind, size_t recordSize = 93) {
    std::vector<uint8_t> record(recordSize);
    for (size_t i = 0; i < recordSize; ++i) record[i] = uint8_t(i + 1);
    return cfgEncodeDeviceInfo("V2.1", kind, record);
}

inline std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A record of size bytes holding the two passwords given (the WIFI one when
// the record reaches it), its other bytes letters.
inline std::vector<uint8_t> recordWith(size_t size, const std::string& devicePw,
                                       const std::string& wifiPw) {
    std::vector<uint8_t> r(size);
    for (size_t i = 0; i < size; ++i) r[i] = uint8_t('a' + i % 26);
    std::fill_n(r.begin() + REC_DEVICE_PASSWORD, CFG_TEXT_FIELD, 0);
    std::copy(devicePw.begin(), devicePw.end(), r.begin() + REC_DEVICE_PASSWORD);
    if (size >= CFG_RECORD_WIFI) {
        std::fill_n(r.begin() + REC_WIFI_PASSWORD, CFG_TEXT_FIELD, 0);
        std::copy(wifiPw.begin(), wifiPw.end(), r.begin() + REC_WIFI_PASSWORD);
    }
    return r;
}
