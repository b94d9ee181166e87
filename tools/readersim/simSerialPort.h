// The serial device the simulated reader answers on: raw bytes, 115200 8N1.
// simSerialPort_posix.cpp and simSerialPort_win32.cpp implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SimPort;

// Opens the device (a tty or pty path; on Windows COMn or \\.\COMn). nullptr
// with a reason on failure.
SimPort* simPortOpen(const std::string& device, std::string* error);

// Reads what arrives within waitMs: the byte count, 0 when nothing came, -1
// when the device failed.
int simPortRead(SimPort* port, uint8_t* buf, size_t size, int waitMs);

// Writes all bytes; false when the device failed or stayed blocked for a second.
bool simPortWrite(SimPort* port, const uint8_t* data, size_t size);

void simPortClose(SimPort* port);
