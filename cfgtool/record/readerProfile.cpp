#include "readerProfile.h"

#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>

#include "fieldRules.h"
#include "textCode.h"

namespace {

using Json = nlohmann::ordered_json;

bool isTextField(const FieldDef& f) {
    return f.type == FieldType::Text || f.type == FieldType::Secret ||
           std::strcmp(f.name, "versionText") == 0;
}

std::string wireToJson(const std::string& wire) { return textToUtf8(textFromWire(wire)); }

bool isInteger(const std::string& s) {
    if (s.empty() || s.size() > 11) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(std::isdigit(static_cast<unsigned char>(s[i])) || (i == 0 && s[i] == '-')))
            return false;
    return s != "-";
}

Json jsonValue(const FieldDef& f, const std::string& value) {
    switch (f.type) {
        case FieldType::Mode:
        case FieldType::Baud:
            if (value == "none") return nullptr;
            return std::stoll(value);
        case FieldType::Flag:
            return std::stoll(value);
        case FieldType::Number:
        case FieldType::ReadOnly:
            if (isInteger(value)) return std::stoll(value);
            break;
        default:
            break;
    }
    return isTextField(f) ? wireToJson(value) : value;
}

std::string dump(const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::replace); }

// A JSON value as the text a terminal would type for it.
bool typedText(const Json& v, std::string* text) {
    if (v.is_string())
        *text = textFromUtf8(v.get<std::string>());
    else if (v.is_number_integer())
        *text = v.dump();
    else if (v.is_null())
        *text = "none";
    else if (v.is_boolean())
        *text = v.get<bool>() ? "1" : "0";
    else
        return false;
    return true;
}

bool parseObject(const std::string& text, Json* doc, ProfileProblem* problem) {
    try {
        *doc = Json::parse(text);
    } catch (const Json::exception& e) {
        *problem = {"", std::string("not JSON: ") + e.what(), false, "文件不是JSON格式"};
        return false;
    }
    if (!doc->is_object()) {
        *problem = {"", "not a JSON object", false, "文件不是JSON对象"};
        return false;
    }
    return true;
}

// What the page could not hold, beyond what the field's own type refuses:
// the pages' own rules (fieldRules.h). waits: the settings are for
// connection mode 0, whose record leaves the platform 0 and holds the wait
// login in name and password.
bool profileValueFits(const FieldDef& f, const std::string& typed, bool waits,
                      ProfileProblem* problem) {
    const bool text = f.type == FieldType::Text || f.type == FieldType::Secret;
    if (text && textRefusedForWire(f.name, textToUtf8(typed), problem)) return false;
    if (f.type != FieldType::Number && f.type != FieldType::Ip && !text) return true;
    const char* refused = cfgCheckValue(f.name, text ? textToWire(typed) : typed, waits);
    if (refused == nullptr) return true;
    *problem = {f.name, refused, false, refused};
    return false;
}

// A JSON text is checked before it becomes the terminal's: on Windows that
// code page would already have made a character it lacks '?'.
bool jsonTextFits(const FieldDef& f, const Json& v, ProfileProblem* problem) {
    const bool text = f.type == FieldType::Text || f.type == FieldType::Secret;
    return !(text && v.is_string() && textRefusedForWire(f.name, v.get<std::string>(), problem));
}

// Sets a field the profile rules have passed; a refusal names the field once.
bool setChecked(ReaderSettings& r, const FieldDef def, const std::string& typed,
                ProfileProblem* problem) {
    std::string error;
    const bool ok = def.type == FieldType::Secret
                        ? readerSetSecret(r, def.name, textToWire(typed), &error)
                        : settingsSetTyped(r, def.name, typed, &error);
    if (ok) return true;
    const std::string prefix = std::string(def.name) + ": ";
    *problem = {def.name, error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error, false,
                std::string("字段") + def.name + "的值不对"};
    return false;
}

// The field a refusal of the page is about.
std::string refusedField(const char* text, const PageValues& v) {
    struct Pair {
        const char* text;
        const char* field;
    };
    static const Pair PAIRS[] = {
        {CFG_TEXT_PLATFORM_IP_BAD, "platformIp"},
        {CFG_TEXT_PLATFORM_PORT_EMPTY, "platformPort"},
        {CFG_TEXT_DEVICE_NAME_EMPTY, "deviceName"},
        {CFG_TEXT_DEVICE_PASSWORD_EMPTY, "devicePassword"},
        {CFG_TEXT_WIFI_NAME_EMPTY, "wifiName"},
        {CFG_TEXT_WIFI_PASSWORD_EMPTY, "wifiPassword"},
        {CFG_TEXT_DEVICE_ID_EMPTY, "deviceId"},
        {CFG_TEXT_PLATFORM_PORT_BAD, "platformPort"},
        {CFG_TEXT_DEVICE_ID_BAD, "deviceId"},
        {CFG_TEXT_DEVICE_NAME_LONG, "deviceName"},
        {CFG_TEXT_DEVICE_PASSWORD_LONG, "devicePassword"},
        {CFG_TEXT_WIFI_NAME_LONG, "wifiName"},
        {CFG_TEXT_WIFI_PASSWORD_LONG, "wifiPassword"},
    };
    for (const Pair& p : PAIRS)
        if (std::strcmp(text, p.text) == 0) return p.field;
    if (v.ipAddress.filledFields != 4) return "ipAddress";
    return v.subnetMask.filledFields != 4 ? "subnetMask" : "gateway";
}

}  // namespace

std::string profileProblemText(const ProfileProblem& p) {
    return p.field.empty() ? p.reason : p.field + ": " + p.reason;
}

std::string profileProblemShown(const ProfileProblem& p) {
    if (!p.shown.empty()) return p.shown;
    return p.field.empty() ? "文件格式不对" : "字段" + p.field + "不对";
}

bool textRefusedForWire(const std::string& name, const std::string& utf8, ProfileProblem* problem) {
    const char32_t c = textOutsideWire(utf8);
    if (c == 0) return false;
    const std::string text = cfgTextOutsideWire(name, c);
    *problem = {name, text, true, text};
    return true;
}

bool profilePersonalField(const std::string& name) {
    return name == "devicePassword" || name == "wifiPassword" || name == "deviceId" ||
           name == "ipAddress";
}

std::string settingsJson(const ReaderSettings& r, bool showSecrets) {
    Json out = Json::object();
    for (const FieldDef& f : readerFields(r.kind)) {
        const bool masked = f.type == FieldType::Secret && !showSecrets;
        out[f.name] = masked ? Json(SECRET_MASK) : jsonValue(f, readerFieldValue(r, f.name));
    }
    return dump(out);
}

std::string profileJson(const ReaderSettings& r, bool withPersonal) {
    Json out = Json::object();
    for (const FieldDef& f : readerFields(r.kind)) {
        if (profilePersonalField(f.name) && !withPersonal) continue;
        out[f.name] = jsonValue(f, readerFieldValue(r, f.name));
    }
    return dump(out);
}

bool settingsSetTyped(ReaderSettings& r, const std::string& name, const std::string& typed,
                      std::string* error) {
    const FieldDef* def = readerFindField(r.kind, name);
    if (def == nullptr || !isTextField(*def)) return readerSetField(r, name, typed, error);
    if (typed == textFromWire(readerFieldValue(r, name))) return true;
    if (def->type == FieldType::Secret && typed == SECRET_MASK) return true;
    return readerSetField(r, name, textToWire(typed), error);
}

bool settingsApplyJson(ReaderSettings& settings, const std::string& jsonText,
                       ProfileProblem* problem) {
    Json doc;
    if (!parseObject(jsonText, &doc, problem)) return false;
    ReaderSettings r = settings;
    for (const auto& item : doc.items()) {
        std::string text, error;
        if (!typedText(item.value(), &text)) {
            *problem = {item.key(), "a string, an integer, true/false or null", false,
                        "字段" + item.key() + "的值类型不对"};
            return false;
        }
        const FieldDef* def = readerFindField(r.kind, item.key());
        if (def != nullptr && !jsonTextFits(*def, item.value(), problem)) return false;
        if (!settingsSetTyped(r, item.key(), text, &error)) {
            *problem = {"", error};
            return false;
        }
    }
    settings = r;
    return true;
}

bool profileMerge(ReaderSettings& r, const std::string& jsonText, bool takePersonal,
                  ProfileProblem* problem) {
    Json doc;
    if (!parseObject(jsonText, &doc, problem)) return false;
    const auto kind = doc.find("kind");
    if (kind == doc.end()) {
        *problem = {"kind", "missing", false, "文件中没有读卡器类型（kind）"};
        return false;
    }
    if (!kind->is_number_integer()) {
        *problem = {"kind", "a reader kind: 1, 2 or 3", false, "读卡器类型（kind）应为1、2或3"};
        return false;
    }
    if (kind->get<long long>() != static_cast<long long>(r.kind)) {
        *problem = {"kind",
                    "the profile is for kind " + kind->dump() + ", the reader is of kind " +
                        std::to_string(r.kind),
                    false,
                    std::string(CFG_TEXT_PROFILE_OTHER_KIND) + "（类型" + kind->dump() +
                        "），本页是类型" + std::to_string(r.kind) + "。"};
        return false;
    }
    // The mode decides what the platform port and the login may hold.
    std::string mode;
    const auto modeAt = doc.find("connectMode");
    const bool waits = modeAt != doc.end() && typedText(*modeAt, &mode) && mode == "0";
    ReaderSettings merged = r;
    for (const auto& item : doc.items()) {
        const std::string& name = item.key();
        const FieldDef* def = readerFindField(r.kind, name);
        if (def == nullptr) {
            *problem = {name, "no such field for kind " + std::to_string(r.kind), false,
                        "这种读卡器没有字段" + name};
            return false;
        }
        if (def->type == FieldType::ReadOnly) continue;
        if (profilePersonalField(name) && !takePersonal) continue;
        std::string typed;
        if (!typedText(item.value(), &typed)) {
            *problem = {name, "a string, an integer or null", false,
                        "字段" + name + "的值类型不对"};
            return false;
        }
        if (def->type == FieldType::Secret && typed == SECRET_MASK) continue;
        if (!jsonTextFits(*def, item.value(), problem)) return false;
        if (!profileValueFits(*def, typed, waits, problem)) return false;
        if (!setChecked(merged, *def, typed, problem)) return false;
    }
    for (const FieldDef& f : readerFields(r.kind)) {
        if (f.type == FieldType::ReadOnly || profilePersonalField(f.name)) continue;
        if (!doc.contains(f.name)) {
            *problem = {f.name, "missing", false, std::string("文件中缺少字段") + f.name};
            return false;
        }
    }
    r = merged;
    return true;
}

bool profileSetGiven(ReaderSettings& r, const std::string& name, const std::string& typed,
                     ProfileProblem* problem) {
    const FieldDef* def = readerFindField(r.kind, name);
    if (def == nullptr || def->type == FieldType::ReadOnly) {
        *problem = {name, "no such field for kind " + std::to_string(r.kind), false,
                    "这种读卡器没有字段" + name};
        return false;
    }
    const bool waits = r.page.modeSelection == 0;
    if (name == "deviceId" && !waits) {
        *problem = {name,
                    "connectMode " + readerFieldValue(r, "connectMode") +
                        " carries no device ID (only connectMode 0 does)",
                    false, "设备ID只在等待平台连接模式下使用"};
        return false;
    }
    if (name == "ipAddress" && r.kind == KIND_WIFI && r.page.dhcp) {
        *problem = {name, "dhcp 1: the reader takes its address by DHCP", false,
                    "已启用DHCP，读卡器自动获取IP地址"};
        return false;
    }
    if (!profileValueFits(*def, typed, waits, problem)) return false;
    ReaderSettings set = r;
    if (!setChecked(set, *def, typed, problem)) return false;
    r = set;
    return true;
}

bool profileLoad(ReaderSettings& r, const std::string& jsonText,
                 const std::function<bool()>& askPersonal, ProfileProblem* problem) {
    // A bad file is refused before any question; the check with every field
    // taken covers the personal values too.
    ReaderSettings loaded = r;
    if (!profileMerge(loaded, jsonText, true, problem)) return false;
    loaded = r;
    const bool personal = profileCarriesPersonal(jsonText) && askPersonal();
    if (!profileMerge(loaded, jsonText, personal, problem)) return false;
    if (!settingsCheck(loaded, problem)) return false;
    r = loaded;
    return true;
}

bool settingsCheck(const ReaderSettings& r, ProfileProblem* problem) {
    const char* refused = cfgCheckPage(r.page);
    if (refused == nullptr) return true;
    *problem = {refusedField(refused, r.page), refused, true, refused};
    return false;
}

bool profileSaveCheck(const ReaderSettings& r, bool withPersonal, ProfileProblem* problem) {
    ReaderSettings loaded = r;
    return profileLoad(
        loaded, profileJson(r, withPersonal), [withPersonal] { return withPersonal; }, problem);
}

long long profileKind(const std::string& jsonText) {
    Json doc;
    ProfileProblem ignored;
    if (!parseObject(jsonText, &doc, &ignored)) return -1;
    const auto kind = doc.find("kind");
    return kind != doc.end() && kind->is_number_integer() ? kind->get<long long>() : -1;
}

bool profileCarriesPersonal(const std::string& jsonText) {
    Json doc;
    ProfileProblem ignored;
    if (!parseObject(jsonText, &doc, &ignored)) return false;
    for (const auto& item : doc.items()) {
        if (!profilePersonalField(item.key())) continue;
        // A masked password is no password.
        if (!(item.value().is_string() && item.value().get<std::string>() == SECRET_MASK))
            return true;
    }
    return false;
}
