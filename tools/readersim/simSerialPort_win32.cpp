/*
 * Gives blocking byte transfer over a Windows serial device at 115200 baud, 8 data bits, no
 * parity, one stop bit. A successful simPortOpen returns a heap-held SimPort that the read and
 * write calls borrow and simPortClose closes and frees.
 */
#include <windows.h>

#include <cstdio>

#include "simSerialPort.h"

struct SimPort {
    HANDLE h;
};

namespace {

std::string devicePath(const std::string& device) {
    // COM12 becomes \\.\COM12, the form Windows needs above COM9; a name already starting with two
    // backslashes passes unchanged.
    if (device.rfind("\\\\", 0) == 0) return device;
    return "\\\\.\\" + device;
}

}  // namespace

SimPort* simPortOpen(const std::string& device, std::string* error) {
    const std::string path = devicePath(device);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        char b[32];
        std::snprintf(b, sizeof b, ": error %lu", GetLastError());
        *error = "cannot open " + path + b;
        return nullptr;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetCommState(h, &dcb)) {
        dcb.BaudRate = CBR_115200;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        SetCommState(h, &dcb);
    }
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return new SimPort{h};
}

int simPortRead(SimPort* port, uint8_t* buf, size_t size, int waitMs) {
    // Return as soon as one byte has come and the line has paused, or after waitMs.
    COMMTIMEOUTS t{};
    // A 5 ms gap after a byte ends the read. A silent line lets ReadFile succeed with n = 0, so 0
    // means timeout and -1 failure.
    t.ReadIntervalTimeout = 5;
    t.ReadTotalTimeoutConstant = DWORD(waitMs);
    t.WriteTotalTimeoutConstant = 1000;
    SetCommTimeouts(port->h, &t);
    DWORD n = 0;
    if (!ReadFile(port->h, buf, DWORD(size), &n, nullptr)) return -1;
    return int(n);
}

bool simPortWrite(SimPort* port, const uint8_t* data, size_t size) {
    DWORD n = 0;
    // A write cut short by the timeout counts as failure.
    return WriteFile(port->h, data, DWORD(size), &n, nullptr) && n == size;
}

void simPortClose(SimPort* port) {
    if (port == nullptr) return;
    CloseHandle(port->h);
    delete port;
}
