// Win32 backend of the COM port: a COM device opened for overlapped I/O.
#include "serial_win32.h"

#include <cstdio>

#include "cfgLinkDiag.h"
#include "cfgRxBuffer.h"
#include "serial.h"
#include "serialPath.h"

namespace {

// The one port handle. Closing swaps it out first, so that two threads
// closing at once cannot close the same handle twice.
std::atomic<HANDLE> portHandle{INVALID_HANDLE_VALUE};

constexpr DWORD WRITE_WAIT_MS = 1000;

}  // namespace

uint32_t serialProbePorts() {
    uint32_t mask = 0;
    for (int n = 1; n <= 32; ++n) {
        char path[32];
        std::snprintf(path, sizeof path, "\\\\.\\COM%d", n);
        HANDLE h = CreateFileA(path, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        CloseHandle(h);
        mask |= 1u << (n - 1);
    }
    return mask;
}

bool serialOpen(const char* path) {
    if (path == nullptr) return false;
    serialClose();
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        cfgLinkTellOpen(path, false);
        return false;
    }

    SetCommMask(h, EV_RXCHAR);
    SetupComm(h, 2048, 2048);
    COMMTIMEOUTS to{};
    to.ReadIntervalTimeout = MAXDWORD;  // a read returns at once with what has arrived
    to.ReadTotalTimeoutMultiplier = 0;
    to.ReadTotalTimeoutConstant = 0;
    to.WriteTotalTimeoutMultiplier = 100;
    to.WriteTotalTimeoutConstant = 500;
    SetCommTimeouts(h, &to);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    // Frames carry 0x11, 0x13 and any other byte as data: whatever the
    // previous user of the port left set, nothing may swallow or replace
    // bytes. Hardware lines (DTR/RTS, CTS/DSR) stay as the driver has them.
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    SetCommState(h, &dcb);
    PurgeComm(h, PURGE_TXCLEAR | PURGE_RXCLEAR);
    cfgRxNewPort(serialPortName(path));  // nothing of an earlier port's reply joins this one's

    portHandle.store(h);
    cfgLinkTellOpen(path, true);
    return true;
}

void serialClose() {
    HANDLE h = portHandle.exchange(INVALID_HANDLE_VALUE);
    if (h == INVALID_HANDLE_VALUE) return;
    SetCommMask(h, 0);  // completes the read thread's pending WaitCommEvent
    PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    CloseHandle(h);
    cfgLinkTellClosed();
}

bool serialIsOpen() { return portHandle.load() != INVALID_HANDLE_VALUE; }

HANDLE serialWin32Handle() { return portHandle.load(); }

void serialWrite(const uint8_t* bytes, int count) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) return;
    OVERLAPPED ov{};
    ov.hEvent = event;
    HANDLE h = portHandle.load();
    if (h != INVALID_HANDLE_VALUE && bytes != nullptr && count > 0) {
        DWORD errors = 0;
        COMSTAT stat{};
        ClearCommError(h, &errors, &stat);
        DWORD written = 0;
        if (!WriteFile(h, bytes, DWORD(count), &written, &ov) &&
            GetLastError() == ERROR_IO_PENDING) {
            if (WaitForSingleObject(event, WRITE_WAIT_MS) != WAIT_OBJECT_0) {
                // ov and event live on this stack: end the write before they go.
                CancelIoEx(h, &ov);
                GetOverlappedResult(h, &ov, &written, TRUE);
            }
        }
    }
    CloseHandle(event);
}

void serialReadThreadRun(const std::atomic<bool>& stop) {
    uint8_t area[CFG_RX_SIZE];
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED ov{};
    while (!stop.load()) {
        HANDLE h = portHandle.load();
        if (h == INVALID_HANDLE_VALUE) {
            Sleep(1);
            continue;
        }
        ov = OVERLAPPED{};
        ov.hEvent = event;
        DWORD got = 0;

        DWORD mask = 0;
        if (!WaitCommEvent(h, &mask, &ov)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                Sleep(1);
                continue;
            }
            GetOverlappedResult(h, &ov, &got, TRUE);
        }

        ov = OVERLAPPED{};
        ov.hEvent = event;
        got = 0;
        if (!ReadFile(h, area, sizeof area, &got, &ov)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                Sleep(1);
                continue;
            }
            GetOverlappedResult(h, &ov, &got, TRUE);
        }
        if (got > 0) cfgRxAppend(area, int(got));
    }
    if (event) CloseHandle(event);
}

void serialReadThread() {
    static const std::atomic<bool> never{false};
    serialReadThreadRun(never);
}
