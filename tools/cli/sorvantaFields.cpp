#include "sorvantaFields.h"

#include "serialPath.h"

std::string cliPortPath(const std::string& port) {
    if (serialComNumber(port.c_str()) != 0 && port.rfind("\\\\", 0) != 0) return "\\\\.\\" + port;
    return port;
}
