#include "configRecord.h"

#include <algorithm>
#include <cstring>

#include "cfgNumber.h"

namespace {

// Edits are read into fixed buffers: 30 bytes for name, password and port,
// 32 bytes for the WIFI texts and the device ID; the terminating NUL takes one.
constexpr size_t SHORT_EDIT = 29;
constexpr size_t LONG_EDIT = 31;

// Reads the payload with zeros beyond its end.
struct PayloadReader {
    const uint8_t* data;
    size_t size;
    uint8_t at(size_t i) const { return (data != nullptr && i < size) ? data[i] : 0; }
    std::string text(size_t from, size_t width) const {
        std::string s;
        for (size_t i = 0; i < width && at(from + i) != 0; ++i) s += char(at(from + i));
        return s;
    }
    CfgIp ip(size_t from) const {
        CfgIp a;
        for (int i = 0; i < 4; ++i) a.octet[i] = at(from + i);
        return a;
    }
};

// The text as a control read into a buffer of maxChars + 1 bytes gives it.
std::string editText(const std::string& s, size_t maxChars) {
    return std::string(s.c_str(), std::min(std::strlen(s.c_str()), maxChars));
}

// strncpy with count 32: the text, then NULs up to the field end.
void putText(uint8_t* field, const std::string& text) {
    std::strncpy(reinterpret_cast<char*>(field), text.c_str(), CFG_TEXT_FIELD);
}

void putIp(uint8_t* field, const CfgIp& ip) { std::memcpy(field, ip.octet, 4); }

void putBig32(uint8_t* field, uint32_t v) {
    field[0] = uint8_t(v >> 24);
    field[1] = uint8_t(v >> 16);
    field[2] = uint8_t(v >> 8);
    field[3] = uint8_t(v);
}

uint8_t baudCode(int selection) { return uint8_t(selection & 0xFF); }  // -1 gives 255

}  // namespace

size_t cfgRecordSize(int pageKind) {
    switch (pageKind) {
        case KIND_RS485:
        case KIND_SINGLE_ANTENNA:
            return CFG_RECORD_SHORT;
        case KIND_WIFI:
            return CFG_RECORD_WIFI;
        default:
            return 0;
    }
}

RecordFields cfgReadRecord(const uint8_t* payload, size_t size, int pageKind) {
    const PayloadReader p{payload, size};
    const size_t r = CFG_PAYLOAD_RECORD_AT;
    RecordFields f;
    f.versionText = p.text(0, CFG_VERSION_TEXT);
    f.kind = p.at(16);
    f.connectMode = p.at(r + REC_CONNECT_MODE);
    f.deviceName = p.text(r + REC_DEVICE_NAME, CFG_TEXT_FIELD);
    f.devicePassword = p.text(r + REC_DEVICE_PASSWORD, CFG_TEXT_FIELD);
    f.platformIp = p.ip(r + REC_PLATFORM_IP);
    f.platformPort = uint16_t(p.at(r + REC_PLATFORM_PORT) << 8 | p.at(r + REC_PLATFORM_PORT + 1));
    f.dhcp = p.at(r + REC_DHCP);
    f.ipAddress = p.ip(r + REC_IP_ADDRESS);
    f.subnetMask = p.ip(r + REC_SUBNET_MASK);
    f.gateway = p.ip(r + REC_GATEWAY);
    f.rs485Baud = p.at(r + REC_RS485_BAUD);
    f.antenna0Baud = p.at(r + REC_ANTENNA0_BAUD);
    f.antenna1Baud = p.at(r + REC_ANTENNA1_BAUD);
    f.dualAntenna = p.at(r + REC_DUAL_ANTENNA);
    const size_t idAt = r + (pageKind == KIND_WIFI ? REC_WIFI_DEVICE_ID : REC_DEVICE_ID);
    f.deviceId = int32_t(uint32_t(p.at(idAt)) << 24 | uint32_t(p.at(idAt + 1)) << 16 |
                         uint32_t(p.at(idAt + 2)) << 8 | p.at(idAt + 3));
    if (pageKind == KIND_WIFI) {
        f.wifiName = p.text(r + REC_WIFI_NAME, CFG_TEXT_FIELD);
        f.wifiPassword = p.text(r + REC_WIFI_PASSWORD, CFG_TEXT_FIELD);
    }
    return f;
}

int cfgBaudSelection(uint8_t code) { return code <= 4 ? code : -1; }

bool cfgShowsDeviceIdAtInit(int pageKind, uint32_t version) {
    return pageKind == KIND_WIFI || version >= 2;
}

size_t cfgWriteRecord(const PageValues& v, const WaitLogin& login, uint8_t* out) {
    const size_t size = cfgRecordSize(v.pageKind);
    if (size == 0 || out == nullptr) return 0;
    std::memset(out, 0, CFG_RECORD_AREA);

    const bool connects = v.modeSelection != 0;
    out[REC_CONNECT_MODE] = connects ? 1 : 0;
    if (connects) {
        putIp(out + REC_PLATFORM_IP, v.platformIp.ip);
        const uint16_t port = uint16_t(cfgAtoi(editText(v.platformPort, SHORT_EDIT).c_str()));
        out[REC_PLATFORM_PORT] = uint8_t(port >> 8);
        out[REC_PLATFORM_PORT + 1] = uint8_t(port);
        putText(out + REC_DEVICE_NAME, editText(v.deviceName, SHORT_EDIT));
        putText(out + REC_DEVICE_PASSWORD, editText(v.devicePassword, SHORT_EDIT));
    } else {
        putText(out + REC_DEVICE_NAME, login.waitLoginName);
        putText(out + REC_DEVICE_PASSWORD, login.waitLoginPassword);
    }

    if (v.pageKind == KIND_WIFI && v.dhcp) {
        out[REC_DHCP] = 1;
    } else {
        putIp(out + REC_IP_ADDRESS, v.ipAddress.ip);
        putIp(out + REC_SUBNET_MASK, v.subnetMask.ip);
        putIp(out + REC_GATEWAY, v.gateway.ip);
    }

    switch (v.pageKind) {
        case KIND_RS485:
            out[REC_RS485_BAUD] = baudCode(v.rs485Baud);
            out[REC_ANTENNA0_BAUD] = baudCode(v.antenna0Baud);
            out[REC_ANTENNA1_BAUD] = baudCode(v.antenna1Baud);
            out[REC_DUAL_ANTENNA] = v.dualAntenna ? 1 : 0;
            break;
        case KIND_SINGLE_ANTENNA:
            out[REC_ANTENNA1_BAUD] = baudCode(v.antenna1Baud);
            break;
        case KIND_WIFI:
            out[REC_ANTENNA0_BAUD] = baudCode(v.antenna0Baud);
            out[REC_ANTENNA1_BAUD] = baudCode(v.antenna1Baud);
            out[REC_DUAL_ANTENNA] = v.dualAntenna ? 1 : 0;
            putText(out + REC_WIFI_NAME, editText(v.wifiName, LONG_EDIT));
            putText(out + REC_WIFI_PASSWORD, editText(v.wifiPassword, LONG_EDIT));
            break;
    }

    if (!connects) {
        const size_t idAt = v.pageKind == KIND_WIFI ? REC_WIFI_DEVICE_ID : REC_DEVICE_ID;
        putBig32(out + idAt, uint32_t(cfgAtoi(editText(v.deviceId, LONG_EDIT).c_str())));
    }
    return size;
}

size_t cfgWriteHeldRecord(const PageValues& v, const WaitLogin& login, uint8_t* out) {
    const size_t size = cfgWriteRecord(v, login, out);
    if (size != 0 && v.modeSelection != 0) {
        const size_t idAt = v.pageKind == KIND_WIFI ? REC_WIFI_DEVICE_ID : REC_DEVICE_ID;
        putBig32(out + idAt, uint32_t(cfgAtoi(editText(v.deviceId, LONG_EDIT).c_str())));
    }
    return size;
}

std::vector<CarriedField> cfgCarriedFields(int pageKind, const uint8_t* record) {
    std::vector<CarriedField> f;
    if (cfgRecordSize(pageKind) == 0 || record == nullptr) return f;
    const bool wifi = pageKind == KIND_WIFI;
    const bool waits = record[REC_CONNECT_MODE] == 0;
    f.push_back({"connectMode", REC_CONNECT_MODE, 1});
    // In mode 0 name and password hold the login a dialing platform presents.
    f.push_back({"deviceName", REC_DEVICE_NAME, CFG_TEXT_FIELD});
    f.push_back({"devicePassword", REC_DEVICE_PASSWORD, CFG_TEXT_FIELD});
    if (!waits) {
        f.push_back({"platformIp", REC_PLATFORM_IP, 4});
        f.push_back({"platformPort", REC_PLATFORM_PORT, 2});
    }
    if (wifi) f.push_back({"dhcp", REC_DHCP, 1});
    if (!(wifi && record[REC_DHCP] != 0)) {
        f.push_back({"ipAddress", REC_IP_ADDRESS, 4});
        f.push_back({"subnetMask", REC_SUBNET_MASK, 4});
        f.push_back({"gateway", REC_GATEWAY, 4});
    }
    if (pageKind == KIND_RS485) f.push_back({"rs485Baud", REC_RS485_BAUD, 1});
    if (pageKind != KIND_SINGLE_ANTENNA) f.push_back({"antenna0Baud", REC_ANTENNA0_BAUD, 1});
    f.push_back({"antenna1Baud", REC_ANTENNA1_BAUD, 1});
    if (pageKind != KIND_SINGLE_ANTENNA) f.push_back({"dualAntenna", REC_DUAL_ANTENNA, 1});
    if (wifi) {
        f.push_back({"wifiName", REC_WIFI_NAME, CFG_TEXT_FIELD});
        f.push_back({"wifiPassword", REC_WIFI_PASSWORD, CFG_TEXT_FIELD});
    }
    f.push_back({"deviceId", wifi ? REC_WIFI_DEVICE_ID : REC_DEVICE_ID, 4});
    return f;
}
