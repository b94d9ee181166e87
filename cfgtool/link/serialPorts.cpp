// What both platforms' port lists give alike.
#include "serialPorts.h"

std::vector<std::string> serialPortNames() {
    std::vector<std::string> names;
    for (const SerialPortEntry& p : serialListPorts()) names.push_back(p.name);
    return names;
}
