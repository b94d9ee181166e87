// The port list from the registry. SERIALCOMM names every port a driver has
// announced, COM33 and up included; the probe of COM1..COM32 stays for ports
// the key lacks (Wine's links made after its start, drivers that never write
// it).
#include <windows.h>

#include <algorithm>

#include "serial.h"
#include "serialPath.h"
#include "serialPorts.h"

namespace {

std::vector<SerialPortEntry> registryPorts() {
    std::vector<SerialPortEntry> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return ports;
    for (DWORD i = 0; i < 1024; ++i) {
        char valueName[256];
        BYTE data[256];
        DWORD nameSize = sizeof valueName;
        DWORD dataSize = sizeof data - 1;
        DWORD type = 0;
        const LONG r = RegEnumValueA(key, i, valueName, &nameSize, nullptr, &type, data, &dataSize);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || type != REG_SZ) continue;
        data[dataSize] = 0;
        const std::string name(reinterpret_cast<const char*>(data));
        if (serialComNumber(name.c_str()) != 0) ports.push_back({name, valueName});
    }
    RegCloseKey(key);
    return ports;
}

}  // namespace

std::vector<SerialPortEntry> serialListPorts() {
    std::vector<SerialPortEntry> ports = registryPorts();
    const uint32_t probed = serialProbePorts();
    for (int n = 1; n <= 32; ++n) {
        if (!(probed & (1u << (n - 1)))) continue;
        const std::string name = "COM" + std::to_string(n);
        const bool listed = std::any_of(ports.begin(), ports.end(), [&](const SerialPortEntry& p) {
            return serialComNumber(p.name.c_str()) == n;
        });
        if (!listed) ports.push_back({name, "\\\\.\\" + name});
    }
    std::sort(ports.begin(), ports.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) {
        return serialComNumber(a.name.c_str()) < serialComNumber(b.name.c_str());
    });
    return ports;
}
