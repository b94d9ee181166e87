// The serial ports of the system, for the port lists of sorvanta-cfg and
// `sorvanta-cli ports`. serialPorts_win32.cpp and serialPorts_posix.cpp list
// them.
#pragma once

#include <string>
#include <vector>

struct SerialPortEntry {
    std::string name;    // what a port list shows and the tools open: "COM3", or a device path
    std::string device;  // what is behind it: the system's device name or path
};

// Windows: every port the SERIALCOMM key of the registry names, whatever its
// number, and the free ports among COM1..COM32 that the key lacks. POSIX: the
// COM names whose device exists (see serialMapPort), then the links under
// /dev/serial/by-id. COM names come first, by number.
std::vector<SerialPortEntry> serialListPorts();

// The names alone.
std::vector<std::string> serialPortNames();
