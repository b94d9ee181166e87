#pragma once
#include <atomic>
#include <string>
#include "simReader.h"
struct SimSerialOptions {
    std::string device;
    int kind = 1;
    int version = 1;
    bool silent = false;
    double durationS = 0;
};
int simSerialRun(const SimSerialOptions& o, const std::atomic<bool>& stop, const SimLog& log);
