// sorvanta-cli's fields: the shared reader settings and the port names the
// command line takes.
#pragma once

#include <string>

#include "readerFields.h"

// The port name as the pages form the device path: "COM3" becomes "\\.\COM3";
// anything else (a device path) is used as given.
std::string cliPortPath(const std::string& port);
