/*
 * Tests the required fields in a fixed order and returns at the first empty one. It follows the
 * same mode and DHCP branches as cfgWriteRecord, so a field the record would leave at 0 is not
 * demanded.
 */
#include "fieldRules.h"

const char* cfgCheckPage(const PageValues& v) {
    // A text with a leading NUL reads back empty from its control.
    auto empty = [](const std::string& s) { return s.c_str()[0] == '\0'; };
    auto blank = [](const CfgIpEntry& e) { return e.filledFields == 0; };

    // No selection (-1) counts as connect: the platform and login are then required, the device ID
    // is not.
    const bool connects = v.modeSelection != 0;
    if (connects) {
        if (blank(v.platformIp)) return CFG_TEXT_PLATFORM_IP_BAD;
        if (empty(v.platformPort)) return CFG_TEXT_PLATFORM_PORT_EMPTY;
        if (empty(v.deviceName)) return CFG_TEXT_DEVICE_NAME_EMPTY;
        if (empty(v.devicePassword)) return CFG_TEXT_DEVICE_PASSWORD_EMPTY;
    }
    if (!(v.pageKind == KIND_WIFI && v.dhcp)) {
        if (blank(v.ipAddress) || blank(v.subnetMask) || blank(v.gateway)) return CFG_TEXT_IP_BAD;
    }
    if (v.pageKind == KIND_WIFI) {
        if (empty(v.wifiName)) return CFG_TEXT_WIFI_NAME_EMPTY;
        if (empty(v.wifiPassword)) return CFG_TEXT_WIFI_PASSWORD_EMPTY;
    }
    if (!connects && empty(v.deviceId)) return CFG_TEXT_DEVICE_ID_EMPTY;
    return nullptr;
}
