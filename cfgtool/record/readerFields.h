// A reader's settings by field name: the values a configuration page would
// hold after the reader's device-information reply, and the edits a command
// line, a JSON file or a profile makes to them. Shared by sorvanta-cli and
// sorvanta-cfg. Plain functions over values; texts are the record's bytes
// (the reader's code page), the caller converts them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "configRecord.h"
#include "deviceInfo.h"

// How a field's value is written and read back.
enum class FieldType {
    ReadOnly,  // versionText, kind, version: from the reply, never written
    Text,      // deviceName, wifiName
    Secret,    // devicePassword, wifiPassword: never taken from the command line
    Ip,        // dotted, 1 to 4 fields; "" leaves the address control blank
    Number,    // platformPort, deviceId: any text, converted as the page converts it
    Flag,      // dhcp, dualAntenna: 0 or 1
    Mode,      // connectMode: 0, 1 or none
    Baud,      // 9600, 19200, 38400, 57600, 115200 or none
};

struct FieldDef {
    const char* name;
    FieldType type;
};

// What a masked secret prints as; given back as a value it keeps the secret.
constexpr const char* SECRET_MASK = "********";

struct ReaderSettings {
    std::string versionText;
    uint32_t kind = 0;
    uint32_t version = 0;
    PageValues page;
};

// The values as the page of the reply's kind shows them after initialisation.
ReaderSettings readerSettingsFromInfo(const DeviceInfo& info);

// The fields of a kind in record order, the read-only header first. Kinds
// without a configuration page have the header only.
std::vector<FieldDef> readerFields(uint32_t kind);

// The field in a table built once, valid for the program's life; nullptr
// when the kind has no such field.
const FieldDef* readerFindField(uint32_t kind, const std::string& name);

// The value of a field as info prints it (secrets unmasked).
std::string readerFieldValue(const ReaderSettings& r, const std::string& name);

// Sets a field from its printed form. A read-only field takes only its
// current value, a secret also the mask, and neither changes then. False
// with a reason for a field the kind lacks or a value the field cannot hold.
bool readerSetField(ReaderSettings& r, const std::string& name, const std::string& value,
                    std::string* error);

// Sets a secret field to a value from the environment or a prompt.
bool readerSetSecret(ReaderSettings& r, const std::string& name, const std::string& value,
                     std::string* error);
