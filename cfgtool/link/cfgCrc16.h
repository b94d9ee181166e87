// CRC-16/MODBUS of the configuration frame, computed bit by bit.
#pragma once

#include <cstddef>
#include <cstdint>

// Reflected polynomial 0xA001, initial value 0xFFFF, no final XOR.
// A null pointer or a count of 0 yields 0.
uint16_t cfgCrc16(const uint8_t* data, size_t count);
