#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16/MODBUS (reflected 0xA001, initial 0xFFFF, no final XOR).
uint16_t netCrc16(const uint8_t* data, size_t len);
