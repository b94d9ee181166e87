// Port names as the pages form them: "\\.\COM3" or "COM3".
#pragma once

#include <string>
#include <vector>

// The port number n of "COMn" (case ignored), with or without the "\\.\"
// prefix; 0 when the name is no COM port.
int serialComNumber(const char* name);

// The name of the port a path opens: the path without a leading "\\.\"
// ("COM3" for "\\.\COM3"; a device path as it is).
std::string serialPortName(const char* path);

// Where the port named chosen is in ports, a list taken now: its index, or
// -1 when it is not there (gone, or never listed). Case is ignored, as the
// system and the port list ignore it.
int serialFindPort(const std::vector<std::string>& ports, const std::string& chosen);
