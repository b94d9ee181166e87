/*
 * Converts reader settings to JSON and back. Writing walks the fields of the reader's kind and
 * turns each value into a number, null or string by its type; reading parses one object, turns
 * each value into the text a terminal would type, and passes it to setters that find the field by
 * name. The profile functions add the page's limits and work on a copy, which replaces the
 * caller's settings only after the last check. Text has three encodings here, wire, terminal and
 * UTF-8, and the terminal's lies between the other two.
 */
#include "readerProfile.h"

#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>

#include "fieldRules.h"
#include "textCode.h"

namespace {

using Json = nlohmann::ordered_json;

// How many bytes of a text the page's edit keeps (see cfgPageValues). In
// mode 0 name and password are the wait login, which may fill its field.
size_t editLimit(const std::string& name, bool waits) {
    if (name == "wifiName" || name == "wifiPassword") return 31;
    // A name of 30 bytes passes here in mode 0 but is refused in the other modes, where the limit
    // below applies.
    if (waits && (name == "deviceName" || name == "devicePassword")) return CFG_TEXT_FIELD;
    return 29;
}

// All four fields of an address, or none (a blank control). Three fields
// are a slip of the pen, not a field left blank on purpose.
bool wholeAddress(const std::string& s) {
    if (s.empty()) return true;
    size_t fields = 0;
    for (size_t at = 0;; ++fields) {
        const size_t dot = s.find('.', at);
        if ((dot == std::string::npos ? s.size() : dot) == at) return false;
        if (dot == std::string::npos) return fields + 1 == 4;
        at = dot + 1;
    }
}

// versionText is matched by name, so it gets the code page conversion whatever its type.
bool isTextField(const FieldDef& f) {
    return f.type == FieldType::Text || f.type == FieldType::Secret ||
           std::strcmp(f.name, "versionText") == 0;
}

std::string wireToJson(const std::string& wire) { return textToUtf8(textFromWire(wire)); }

// Eleven characters hold "-2147483648", and even eleven digits fit a long long, so std::stoll
// cannot overflow on a text that passes. Leading zeros are accepted.
bool isInteger(const std::string& s) {
    if (s.empty() || s.size() > 11) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(std::isdigit(static_cast<unsigned char>(s[i])) || (i == 0 && s[i] == '-')))
            return false;
    return s != "-";
}

// The reverse of typedText: "none" becomes null here and null becomes "none" there. Mode, Baud and
// Flag values go to std::stoll unchecked, which throws on text without digits, so the field table
// must supply a number for them.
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
            // A value that is not an integer, such as an empty one, leaves the switch and is
            // written as a string.
            if (isInteger(value)) return std::stoll(value);
            break;
        default:
            break;
    }
    return isTextField(f) ? wireToJson(value) : value;
}

// The replace handler substitutes bytes that are not valid UTF-8, where the default handler would
// throw. Non-ASCII text is written as it is, not as escapes.
std::string dump(const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::replace); }

// A JSON value as the text a terminal would type for it.
bool typedText(const Json& v, std::string* text) {
    // The library treats a number with a decimal point as a float, so 1.0 is refused along with
    // arrays and objects.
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

// Parse errors end here as a problem with an empty field name, so callers need no exception
// handling for bad JSON. *doc is usable only after true.
bool parseObject(const std::string& text, Json* doc, ProfileProblem* problem) {
    try {
        *doc = Json::parse(text);
    } catch (const Json::exception& e) {
        *problem = {"", std::string("not JSON: ") + e.what()};
        return false;
    }
    if (!doc->is_object()) {
        *problem = {"", "not a JSON object"};
        return false;
    }
    return true;
}

// What the page could not hold, beyond what the field's own type refuses.
// waits: the settings are for connection mode 0, whose record leaves the
// platform 0 and holds the wait login in name and password.
bool profileValueFits(const FieldDef& f, const std::string& typed, bool waits,
                      std::string* reason) {
    if (f.type == FieldType::Number) {
        const bool port = std::strcmp(f.name, "platformPort") == 0;
        // platformPort "0" passes in mode 0 and fails in the others; any other number may run from
        // 0 to 2147483647.
        const long long low = port && !waits ? 1 : 0, high = port ? 65535 : 2147483647;
        if (!isInteger(typed) || std::stoll(typed) < low || std::stoll(typed) > high) {
            *reason = "an integer from " + std::to_string(low) + " to " + std::to_string(high);
            return false;
        }
    }
    if (f.type == FieldType::Ip && !wholeAddress(typed)) {
        *reason = "not an IPv4 address (four fields of 0 to 255)";
        return false;
    }
    // The length is taken after conversion to the wire encoding, because the limit is in stored
    // bytes and the typed text may be longer or shorter.
    if (isTextField(f) && textToWire(typed).size() > editLimit(f.name, waits)) {
        *reason = "at most " + std::to_string(editLimit(f.name, waits)) + " bytes";
        return false;
    }
    return true;
}

// Sets a field the profile rules have passed; a refusal names the field once.
// def is a copy: the setters look fields up again, which moves the table
// readerFindField points into.
bool setChecked(ReaderSettings& r, const FieldDef def, const std::string& typed,
                ProfileProblem* problem) {
    std::string error;
    // Secrets go straight to their own setter, without the mask test of settingsSetTyped;
    // profileMerge has to skip a masked password before it calls this.
    const bool ok = def.type == FieldType::Secret
                        ? readerSetSecret(r, def.name, textToWire(typed), &error)
                        : settingsSetTyped(r, def.name, typed, &error);
    if (ok) return true;
    // profileProblemText puts the field name in front again, so "wifiName: reason" is cut to
    // "reason". Only a prefix at the very start is removed.
    const std::string prefix = std::string(def.name) + ": ";
    *problem = {def.name, error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error};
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
    };
    for (const Pair& p : PAIRS)
        if (std::strcmp(text, p.text) == 0) return p.field;
    // A text outside the table is taken to concern the reader's own addresses, and the first blank
    // control decides: with ipAddress filled and the mask blank the answer is subnetMask, with
    // both filled it is gateway.
    if (v.ipAddress.filledFields == 0) return "ipAddress";
    return v.subnetMask.filledFields == 0 ? "subnetMask" : "gateway";
}

}  // namespace

std::string profileProblemText(const ProfileProblem& p) {
    return p.field.empty() ? p.reason : p.field + ": " + p.reason;
}

// Saving and merging share this list: profileJson can leave these fields out because profileMerge
// does not report them as missing.
bool profilePersonalField(const std::string& name) {
    return name == "devicePassword" || name == "wifiPassword" || name == "deviceId" ||
           name == "ipAddress";
}

std::string settingsJson(const ReaderSettings& r, bool showSecrets) {
    Json out = Json::object();
    for (const FieldDef& f : readerFields(r.kind)) {
        const bool masked = f.type == FieldType::Secret && !showSecrets;
        // The Json wrapper gives both branches of the conditional the same type.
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
    // An unknown name also goes to readerSetField, which then supplies the error text.
    if (def == nullptr || !isTextField(*def)) return readerSetField(r, name, typed, error);
    // Wire bytes without an exact counterpart in the terminal's encoding would change on the way
    // back, so an unchanged text must not be written again.
    if (typed == textFromWire(readerFieldValue(r, name))) return true;
    if (def->type == FieldType::Secret && typed == SECRET_MASK) return true;
    return readerSetField(r, name, textToWire(typed), error);
}

bool settingsApplyJson(ReaderSettings& r, const std::string& jsonText, ProfileProblem* problem) {
    Json doc;
    if (!parseObject(jsonText, &doc, problem)) return false;
    // Fields are set in r one by one in document order, and those before a refused one stay set. A
    // caller that needs all or nothing passes a copy.
    for (const auto& item : doc.items()) {
        std::string text, error;
        if (!typedText(item.value(), &text)) {
            *problem = {item.key(), "a string, an integer, true/false or null"};
            return false;
        }
        // The setter's error can already begin with the field's name, so the problem's field stays
        // empty to avoid naming it twice.
        if (!settingsSetTyped(r, item.key(), text, &error)) {
            *problem = {"", error};
            return false;
        }
    }
    return true;
}

bool profileMerge(ReaderSettings& r, const std::string& jsonText, bool takePersonal,
                  ProfileProblem* problem) {
    Json doc;
    if (!parseObject(jsonText, &doc, problem)) return false;
    // The kind is settled first because each later lookup uses the field table of r.kind.
    const auto kind = doc.find("kind");
    if (kind == doc.end()) {
        *problem = {"kind", "missing"};
        return false;
    }
    if (!kind->is_number_integer()) {
        *problem = {"kind", "a reader kind: 1, 2 or 3"};
        return false;
    }
    if (kind->get<long long>() != static_cast<long long>(r.kind)) {
        *problem = {"kind", "the profile is for kind " + kind->dump() + ", the reader is of kind " +
                                std::to_string(r.kind)};
        return false;
    }
    // The mode decides what the platform port and the login may hold.
    std::string mode;
    // The mode is read ahead of the loop since platformPort or deviceName may come before
    // connectMode in the file. 0 and "0" both count as mode 0; without connectMode waits stays
    // false, and the last loop reports the field as missing.
    const auto modeAt = doc.find("connectMode");
    const bool waits = modeAt != doc.end() && typedText(*modeAt, &mode) && mode == "0";
    ReaderSettings merged = r;
    for (const auto& item : doc.items()) {
        const std::string& name = item.key();
        const FieldDef* def = readerFindField(r.kind, name);
        if (def == nullptr) {
            *problem = {name, "no such field for kind " + std::to_string(r.kind)};
            return false;
        }
        if (def->type == FieldType::ReadOnly) continue;
        // This skip comes before the value is checked, so a bad personal value goes unnoticed when
        // takePersonal is false.
        if (profilePersonalField(name) && !takePersonal) continue;
        std::string typed, reason;
        if (!typedText(item.value(), &typed)) {
            *problem = {name, "a string, an integer or null"};
            return false;
        }
        // Must come before setChecked, or the mask itself would be stored as the password.
        if (def->type == FieldType::Secret && typed == SECRET_MASK) continue;
        if (!profileValueFits(*def, typed, waits, &reason)) {
            *problem = {name, reason};
            return false;
        }
        if (!setChecked(merged, *def, typed, problem)) return false;
    }
    for (const FieldDef& f : readerFields(r.kind)) {
        if (f.type == FieldType::ReadOnly || profilePersonalField(f.name)) continue;
        if (!doc.contains(f.name)) {
            *problem = {f.name, "missing"};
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
        *problem = {name, "no such field for kind " + std::to_string(r.kind)};
        return false;
    }
    // The mode comes from the settings here, so a profile that changes connectMode has to be
    // merged before this call.
    const bool waits = r.page.modeSelection == 0;
    if (name == "deviceId" && !waits) {
        *problem = {name, "connectMode " + readerFieldValue(r, "connectMode") +
                              " carries no device ID (only connectMode 0 does)"};
        return false;
    }
    if (name == "ipAddress" && r.kind == KIND_WIFI && r.page.dhcp) {
        *problem = {name, "dhcp 1: the reader takes its address by DHCP"};
        return false;
    }
    std::string reason;
    if (!profileValueFits(*def, typed, waits, &reason)) {
        *problem = {name, reason};
        return false;
    }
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
    // The trial merge has put the file's personal values into loaded, so the real merge starts
    // again from r.
    loaded = r;
    const bool personal = profileCarriesPersonal(jsonText) && askPersonal();
    if (!profileMerge(loaded, jsonText, personal, problem)) return false;
    if (!settingsCheck(loaded, problem)) return false;
    r = loaded;
    return true;
}

bool settingsCheck(const ReaderSettings& r, ProfileProblem* problem) {
    // A refusal is one of the page's texts, not a field name; refusedField works back from the
    // text and the blank controls.
    const char* refused = cfgCheckPage(r.page);
    if (refused == nullptr) return true;
    *problem = {refusedField(refused, r.page), refused, true};
    return false;
}

// A kind is returned as written, even one that no reader has; "1" as a string or 1.0 gives -1.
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
        // Presence counts, not content: an empty deviceId or a null password is carried, while a
        // file whose only personal fields are masked passwords raises no question. The type is
        // tested first because get<std::string> throws on a non-string.
        if (!profilePersonalField(item.key())) continue;
        // A masked password is no password.
        if (!(item.value().is_string() && item.value().get<std::string>() == SECRET_MASK))
            return true;
    }
    return false;
}
