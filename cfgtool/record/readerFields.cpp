#include "readerFields.h"

#include <cstdio>
#include <cstdlib>

namespace {

const FieldDef HEADER[] = {
    {"versionText", FieldType::ReadOnly},
    {"kind", FieldType::ReadOnly},
    {"version", FieldType::ReadOnly},
};

constexpr int BAUD_RATES[] = {9600, 19200, 38400, 57600, 115200};

std::string ipText(const CfgIpEntry& e) {
    if (e.filledFields == 0) return "";
    char b[20];
    std::snprintf(b, sizeof b, "%u.%u.%u.%u", e.ip.octet[0], e.ip.octet[1], e.ip.octet[2],
                  e.ip.octet[3]);
    return b;
}

// Up to four dot-separated fields of 0..255; an empty field stays blank, as
// in the address control.
bool parseIp(const std::string& text, CfgIpEntry* out) {
    CfgIpEntry e;
    if (text.empty()) {
        *out = e;
        return true;
    }
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t dot = text.find('.', at);
        const std::string part = text.substr(at, dot == std::string::npos ? dot : dot - at);
        if (part.size() > 3) return false;
        for (char c : part)
            if (c < '0' || c > '9') return false;
        if (!part.empty()) {
            const int v = std::atoi(part.c_str());
            if (v > 255) return false;
            e.ip.octet[i] = uint8_t(v);
            ++e.filledFields;
        }
        if (dot == std::string::npos) {
            *out = e;
            return true;
        }
        at = dot + 1;
    }
    return false;  // a fifth field
}

std::string selectionText(int selection) {
    return selection < 0 ? "none" : std::to_string(selection);
}

std::string baudText(int selection) {
    return selection < 0 || selection > 4 ? "none" : std::to_string(BAUD_RATES[selection]);
}

bool parseBaud(const std::string& text, int* selection) {
    if (text == "none") {
        *selection = -1;
        return true;
    }
    for (int i = 0; i < 5; ++i) {
        if (text == std::to_string(BAUD_RATES[i])) {
            *selection = i;
            return true;
        }
    }
    return false;
}

bool parseBit(const std::string& text, bool* bit) {
    if (text != "0" && text != "1") return false;
    *bit = text == "1";
    return true;
}

std::string* textField(PageValues& p, const std::string& name) {
    if (name == "deviceName") return &p.deviceName;
    if (name == "devicePassword") return &p.devicePassword;
    if (name == "wifiName") return &p.wifiName;
    if (name == "wifiPassword") return &p.wifiPassword;
    if (name == "platformPort") return &p.platformPort;
    if (name == "deviceId") return &p.deviceId;
    return nullptr;
}

CfgIpEntry* ipField(PageValues& p, const std::string& name) {
    if (name == "platformIp") return &p.platformIp;
    if (name == "ipAddress") return &p.ipAddress;
    if (name == "subnetMask") return &p.subnetMask;
    if (name == "gateway") return &p.gateway;
    return nullptr;
}

int* baudField(PageValues& p, const std::string& name) {
    if (name == "rs485Baud") return &p.rs485Baud;
    if (name == "antenna0Baud") return &p.antenna0Baud;
    if (name == "antenna1Baud") return &p.antenna1Baud;
    return nullptr;
}

}  // namespace

ReaderSettings readerSettingsFromInfo(const DeviceInfo& info) {
    ReaderSettings r;
    r.kind = info.kind;
    r.version = info.version;
    const int kind = int(info.kind);
    const RecordFields f = cfgReadRecord(info.payload, sizeof info.payload, kind);
    r.versionText = f.versionText;
    PageValues& p = r.page;
    p.pageKind = kind;
    p.modeSelection = f.connectMode <= 1 ? f.connectMode : -1;
    p.deviceName = f.deviceName;
    p.devicePassword = f.devicePassword;
    p.platformIp = {f.platformIp, 4};
    p.platformPort = std::to_string(f.platformPort);
    p.dhcp = kind == KIND_WIFI && f.dhcp != 0;
    p.ipAddress = {f.ipAddress, 4};
    // With DHCP on the WIFI page shows the address only and leaves mask and gateway blank.
    p.subnetMask = {f.subnetMask, p.dhcp ? 0 : 4};
    p.gateway = {f.gateway, p.dhcp ? 0 : 4};
    p.rs485Baud = cfgBaudSelection(f.rs485Baud);
    p.antenna0Baud = cfgBaudSelection(f.antenna0Baud);
    p.antenna1Baud = cfgBaudSelection(f.antenna1Baud);
    p.dualAntenna = f.dualAntenna != 0;
    const bool shown = p.modeSelection != 0 || cfgShowsDeviceIdAtInit(kind, info.version);
    p.deviceId = shown ? std::to_string(f.deviceId) : "0";
    p.wifiName = f.wifiName;
    p.wifiPassword = f.wifiPassword;
    return r;
}

std::vector<FieldDef> readerFields(uint32_t kind) {
    std::vector<FieldDef> v(std::begin(HEADER), std::end(HEADER));
    if (kind < KIND_RS485 || kind > KIND_WIFI) return v;
    const bool wifi = kind == KIND_WIFI;
    const bool single = kind == KIND_SINGLE_ANTENNA;
    v.push_back({"connectMode", FieldType::Mode});
    v.push_back({"deviceName", FieldType::Text});
    v.push_back({"devicePassword", FieldType::Secret});
    v.push_back({"platformIp", FieldType::Ip});
    v.push_back({"platformPort", FieldType::Number});
    if (wifi) v.push_back({"dhcp", FieldType::Flag});
    v.push_back({"ipAddress", FieldType::Ip});
    v.push_back({"subnetMask", FieldType::Ip});
    v.push_back({"gateway", FieldType::Ip});
    if (kind == KIND_RS485) v.push_back({"rs485Baud", FieldType::Baud});
    if (!single) v.push_back({"antenna0Baud", FieldType::Baud});
    v.push_back({"antenna1Baud", FieldType::Baud});
    if (!single) v.push_back({"dualAntenna", FieldType::Flag});
    if (wifi) {
        v.push_back({"wifiName", FieldType::Text});
        v.push_back({"wifiPassword", FieldType::Secret});
    }
    v.push_back({"deviceId", FieldType::Number});
    return v;
}

const FieldDef* readerFindField(uint32_t kind, const std::string& name) {
    // Built once, on first use from any thread, and never changed: what a
    // lookup returns stays valid across every later one.
    static const std::vector<FieldDef> tables[] = {
        readerFields(KIND_PORT_PAGE),
        readerFields(KIND_RS485),
        readerFields(KIND_SINGLE_ANTENNA),
        readerFields(KIND_WIFI),
    };
    const std::vector<FieldDef>& fields =
        kind >= KIND_RS485 && kind <= KIND_WIFI ? tables[kind] : tables[KIND_PORT_PAGE];
    for (const FieldDef& f : fields)
        if (name == f.name) return &f;
    return nullptr;
}

std::string readerFieldValue(const ReaderSettings& r, const std::string& name) {
    PageValues p = r.page;
    if (name == "versionText") return r.versionText;
    if (name == "kind") return std::to_string(r.kind);
    if (name == "version") return std::to_string(r.version);
    if (name == "connectMode") return selectionText(p.modeSelection);
    if (name == "dhcp") return p.dhcp ? "1" : "0";
    if (name == "dualAntenna") return p.dualAntenna ? "1" : "0";
    if (std::string* t = textField(p, name)) return *t;
    if (CfgIpEntry* ip = ipField(p, name)) return ipText(*ip);
    if (int* b = baudField(p, name)) return baudText(*b);
    return "";
}

bool readerSetField(ReaderSettings& r, const std::string& name, const std::string& value,
                    std::string* error) {
    const FieldDef* def = readerFindField(r.kind, name);
    if (def == nullptr) {
        *error = "the reader of kind " + std::to_string(r.kind) + " has no field " + name;
        return false;
    }
    const std::string current = readerFieldValue(r, name);
    const auto bad = [&](const char* want) {
        *error = name + ": " + want;
        return false;
    };
    PageValues& p = r.page;
    switch (def->type) {
        case FieldType::ReadOnly:
            if (value == current) return true;
            return bad("read only");
        case FieldType::Secret:
            if (value == SECRET_MASK || value == current) return true;
            return bad("a password is read from the environment or a prompt");
        case FieldType::Text:
        case FieldType::Number:
            *textField(p, name) = value;
            return true;
        case FieldType::Ip:
            if (!parseIp(value, ipField(p, name))) return bad("not an IPv4 address");
            return true;
        case FieldType::Flag: {
            bool bit = false;
            if (!parseBit(value, &bit)) return bad("0 or 1");
            (name == "dhcp" ? p.dhcp : p.dualAntenna) = bit;
            return true;
        }
        case FieldType::Mode:
            if (value == "none")
                p.modeSelection = -1;
            else if (value == "0" || value == "1")
                p.modeSelection = value[0] - '0';
            else
                return bad("0 (wait for the platform), 1 (connect to the platform) or none");
            return true;
        case FieldType::Baud:
            if (!parseBaud(value, baudField(p, name)))
                return bad("9600, 19200, 38400, 57600, 115200 or none");
            return true;
    }
    return false;
}

bool readerSetSecret(ReaderSettings& r, const std::string& name, const std::string& value,
                     std::string* error) {
    const FieldDef* def = readerFindField(r.kind, name);
    if (def == nullptr || def->type != FieldType::Secret) {
        *error = "the reader of kind " + std::to_string(r.kind) + " has no password field " + name;
        return false;
    }
    *textField(r.page, name) = value;
    return true;
}
