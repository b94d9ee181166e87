// sorvanta-cli's view of a reader: the values a configuration page would hold
// after the reader's device-information reply, by field name, and the edits
// a command line or a JSON file makes to them. Plain functions over values;
// texts are the record's bytes (the program's code page), the caller converts
// them for the terminal.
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

struct CliReader {
    std::string versionText;
    uint32_t kind = 0;
    uint32_t version = 0;
    PageValues page;
};

// The values as the page of the reply's kind shows them after initialisation.
CliReader cliReaderFromInfo(const DeviceInfo& info);

// The fields of a kind in record order, the read-only header first. Kinds
// without a configuration page have the header only.
std::vector<FieldDef> cliFields(uint32_t kind);

// nullptr when the kind has no such field.
const FieldDef* cliFindField(uint32_t kind, const std::string& name);

// The value of a field as info prints it (secrets unmasked).
std::string cliFieldValue(const CliReader& r, const std::string& name);

// Sets a field from its printed form. A read-only field takes only its
// current value, a secret also the mask, and neither changes then. False
// with a reason for a field the kind lacks or a value the field cannot hold.
bool cliSetField(CliReader& r, const std::string& name, const std::string& value,
                 std::string* error);

// Sets a secret field to a value from the environment or a prompt.
bool cliSetSecret(CliReader& r, const std::string& name, const std::string& value,
                  std::string* error);

// The port name as the pages form the device path: "COM3" becomes "\\.\COM3";
// anything else (a device path) is used as given.
std::string cliPortPath(const std::string& port);
