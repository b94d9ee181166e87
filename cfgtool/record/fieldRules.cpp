#include "fieldRules.h"

#include <cstdio>
#include <cstring>

namespace {

// A text with a leading NUL reads back empty from its control.
size_t textBytes(const std::string& s) { return std::strlen(s.c_str()); }
bool empty(const std::string& s) { return textBytes(s) == 0; }

// Digits only after an optional '-': no blanks, no sign '+', no exponent,
// nothing after the number. False beyond [low, high].
bool wholeNumber(const std::string& s, bool sign, long long low, long long high) {
    size_t at = sign && !s.empty() && s[0] == '-' ? 1 : 0;
    if (at == s.size() || s.size() - at > 12) return false;
    long long v = 0;
    for (; at < s.size(); ++at) {
        if (s[at] < '0' || s[at] > '9') return false;
        v = v * 10 + (s[at] - '0');
    }
    if (s[0] == '-') v = -v;
    return v >= low && v <= high;
}

struct TextRule {
    const char* name;
    const char* label;
    size_t most;  // what the page's edit hands to the record
    const char* emptyText;
    const char* longText;
};
const TextRule TEXT_RULES[] = {
    {"deviceName", "设备名称", 29, CFG_TEXT_DEVICE_NAME_EMPTY, CFG_TEXT_DEVICE_NAME_LONG},
    {"devicePassword", "设备密码", 29, CFG_TEXT_DEVICE_PASSWORD_EMPTY,
     CFG_TEXT_DEVICE_PASSWORD_LONG},
    {"wifiName", "WIFI名称", 31, CFG_TEXT_WIFI_NAME_EMPTY, CFG_TEXT_WIFI_NAME_LONG},
    {"wifiPassword", "WIFI密码", 31, CFG_TEXT_WIFI_PASSWORD_EMPTY, CFG_TEXT_WIFI_PASSWORD_LONG},
};

const TextRule* textRule(const std::string& name) {
    for (const TextRule& r : TEXT_RULES)
        if (name == r.name) return &r;
    return nullptr;
}

// Empty is the page's own box; then the value rule.
const char* pageField(const std::string& name, const std::string& value, const char* emptyText) {
    if (empty(value)) return emptyText;
    return cfgCheckValue(name, value, false);
}

}  // namespace

const char* cfgCheckValue(const std::string& name, const std::string& value, bool waits) {
    if (name == "platformPort") {
        // A reader waiting for the platform reports port 0.
        return wholeNumber(value, false, waits ? 0 : 1, 65535) ? nullptr
                                                               : CFG_TEXT_PLATFORM_PORT_BAD;
    }
    if (name == "deviceId")
        return wholeNumber(value, true, -2147483648LL, 2147483647LL) ? nullptr
                                                                     : CFG_TEXT_DEVICE_ID_BAD;
    if (const TextRule* r = textRule(name)) {
        const bool login = waits && (name == "deviceName" || name == "devicePassword");
        return textBytes(value) > (login ? CFG_TEXT_FIELD : r->most) ? r->longText : nullptr;
    }
    if (name == "platformIp" || name == "ipAddress" || name == "subnetMask" || name == "gateway") {
        // Four fields of 0..255, or none (a blank control).
        if (value.empty()) return nullptr;
        size_t at = 0;
        for (int field = 0; field < 4; ++field) {
            const size_t dot = value.find('.', at);
            const std::string part = value.substr(at, dot == std::string::npos ? dot : dot - at);
            if (!wholeNumber(part, false, 0, 255) || part.size() > 3 ||
                (dot == std::string::npos) != (field == 3))
                return name == "platformIp" ? CFG_TEXT_PLATFORM_IP_BAD : CFG_TEXT_IP_BAD;
            at = dot + 1;
        }
    }
    return nullptr;
}

const char* cfgCheckAddress(const std::string& name, const CfgIpEntry& e) {
    // A control with some fields blank would send them as 0.
    if (e.filledFields == 4) return nullptr;
    return name == "platformIp" ? CFG_TEXT_PLATFORM_IP_BAD : CFG_TEXT_IP_BAD;
}

const char* cfgCheckPage(const PageValues& v) {
    const bool connects = v.modeSelection != 0;
    if (connects) {
        if (const char* t = cfgCheckAddress("platformIp", v.platformIp)) return t;
        if (const char* t = pageField("platformPort", v.platformPort, CFG_TEXT_PLATFORM_PORT_EMPTY))
            return t;
        if (const char* t = pageField("deviceName", v.deviceName, CFG_TEXT_DEVICE_NAME_EMPTY))
            return t;
        if (const char* t =
                pageField("devicePassword", v.devicePassword, CFG_TEXT_DEVICE_PASSWORD_EMPTY))
            return t;
    }
    if (!(v.pageKind == KIND_WIFI && v.dhcp)) {
        for (const CfgIpEntry* e : {&v.ipAddress, &v.subnetMask, &v.gateway})
            if (const char* t = cfgCheckAddress("ipAddress", *e)) return t;
    }
    if (v.pageKind == KIND_WIFI) {
        if (const char* t = pageField("wifiName", v.wifiName, CFG_TEXT_WIFI_NAME_EMPTY)) return t;
        if (const char* t = pageField("wifiPassword", v.wifiPassword, CFG_TEXT_WIFI_PASSWORD_EMPTY))
            return t;
    }
    if (!connects) {
        if (const char* t = pageField("deviceId", v.deviceId, CFG_TEXT_DEVICE_ID_EMPTY)) return t;
    }
    return nullptr;
}

const char* cfgTextFieldLabel(const std::string& name) {
    const TextRule* r = textRule(name);
    return r ? r->label : nullptr;
}

std::string cfgTextOutsideWire(const std::string& name, char32_t c) {
    const char* label = cfgTextFieldLabel(name);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
    return std::string(label ? label : name.c_str()) + CFG_TEXT_CHAR_SUFFIX + code;
}
