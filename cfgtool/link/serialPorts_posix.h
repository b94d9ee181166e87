// The POSIX port list under another root folder, for tests.
#pragma once

#include <string>
#include <vector>

#include "serialPorts.h"

// As serialListPorts, with every device path looked up below root ("" for /).
// Names and devices are given without root.
std::vector<SerialPortEntry> serialListPortsUnder(const std::string& root);
