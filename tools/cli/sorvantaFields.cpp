/*
 * Translates between the command line's view and the shared reader settings: port names to device
 * paths, replies to settings, and field values to terminal text.
 */
#include "sorvantaFields.h"

#include "serialPath.h"
#include "textCode.h"

std::string cliPortPath(const std::string& port) {
    // A name that already starts with two backslashes is left alone, so the prefix is not added
    // twice.
    if (serialComNumber(port.c_str()) != 0 && port.rfind("\\\\", 0) != 0) return "\\\\.\\" + port;
    return port;
}

ReaderSettings cliHeldSettings(const DeviceInfo& info) {
    ReaderSettings r = readerSettingsFromInfo(info);
    const RecordFields f = cfgReadRecord(info.payload, sizeof info.payload, int(info.kind));
    r.page.deviceId = std::to_string(f.deviceId);
    return r;
}

std::string cliShownValue(const ReaderSettings& r, const FieldDef& f, bool showSecrets) {
    const std::string v = readerFieldValue(r, f.name);
    if (f.type == FieldType::Secret && !showSecrets) return SECRET_MASK;
    // versionText is named besides the two types so that it is converted from the reader's
    // encoding too; other values print unchanged.
    const bool text = f.type == FieldType::Text || f.type == FieldType::Secret ||
                      std::string(f.name) == "versionText";
    return text ? textFromWire(v) : v;
}
