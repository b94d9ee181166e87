/*
 * Runs the simulated reader on a serial device: bytes read from the port go to SimSerialReader,
 * and the answers it puts in out are written back until a stop, the time limit or a read failure
 * ends the loop.
 */
#include "simSerial.h"

#include <chrono>
#include <vector>

#include "simSerialPort.h"
#include "simSerialReader.h"

int simSerialRun(const SimSerialOptions& o, const std::atomic<bool>& stop, const SimLog& log) {
    if (o.kind < 1 || o.kind > 3 || o.version < 0 || o.version > 255) {
        log("serial: kind must be 1..3 and version 0..255");
        return 2;
    }
    std::string error;
    SimPort* port = simPortOpen(o.device, &error);
    if (port == nullptr) {
        log("serial: " + error);
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    // A duration of 1.5 gives 1500 ms; zero or less sets an end that is never reached.
    const auto end = o.durationS > 0
                         ? Clock::now() + std::chrono::milliseconds(int64_t(o.durationS * 1000))
                         : Clock::time_point::max();
    SimSerialReader reader(o.kind, uint8_t(o.version), o.silent, log);
    reader.keepSettings(o.keepSettings);
    log("ready");
    int result = 0;
    std::vector<uint8_t> out;
    uint8_t buf[1024];
    while (!stop.load() && Clock::now() < end) {
        // The 50 ms wait bounds how long an idle loop takes to notice stop or the end.
        const int n = simPortRead(port, buf, sizeof buf, 50);
        if (n < 0) {
            log("serial: the device failed");
            result = 1;
            break;
        }
        reader.onBytes(buf, size_t(n), out);
        if (!out.empty() && !simPortWrite(port, out.data(), out.size()))
            log("serial: an answer could not be written");
        out.clear();
    }
    simPortClose(port);
    return result;
}
