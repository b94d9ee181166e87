// readersim serial: a reader answering the configuration link on a serial
// device until stop is set or durationS (when above 0) has passed.
#pragma once

#include <atomic>
#include <string>

#include "simReader.h"

struct SimSerialOptions {
    std::string device;
    int kind = 1;     // 1 RS485, 2 single antenna, 3 WIFI
    int version = 2;  // frame version of the answers; the tool refuses 0, shows deviceId from 2
    bool silent = false;
    bool keepSettings = false;  // acknowledges sets but keeps what it holds
    double durationS = 0;
};

// Logs "ready" once the device is open. Returns 0 after a stop, 1 when the
// device cannot be opened or fails, 2 for options out of range.
int simSerialRun(const SimSerialOptions& o, const std::atomic<bool>& stop, const SimLog& log);
