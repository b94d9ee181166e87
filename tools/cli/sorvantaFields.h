// sorvanta-cli's fields: the shared reader settings and the port names the
// command line takes.
#pragma once

#include <string>

#include "readerFields.h"

// The port name as the pages form the device path: "COM3" becomes "\\.\COM3";
// anything else (a device path) is used as given.
std::string cliPortPath(const std::string& port);

// The settings as the reader holds them: as the page shows them, but the
// device ID as the record holds it, also where a page would show 0.
ReaderSettings cliHeldSettings(const DeviceInfo& info);

// A field's value in the terminal's text; secrets masked unless showSecrets.
std::string cliShownValue(const ReaderSettings& r, const FieldDef& f, bool showSecrets);
