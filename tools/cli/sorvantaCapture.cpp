/*
 * Puts a capture in front of the sink already installed on the configuration link. Each event goes
 * to the capture first and then to the earlier sink. Holding has to come before creating: held
 * frames wait in the shared capture object until the file is opened.
 */
#include "sorvantaCapture.h"

#include <cstdio>

#include "captureFile.h"
#include "cfgCapture.h"
#include "textCode.h"

namespace {

CaptureFile capture;
// The sink installed before this one; set before this one is installed.
const CfgDiagSink* passedOn = nullptr;

void event(const CfgDiagEvent& e) {
    sorvantaCaptureEvent(e);
    if (passedOn && passedOn->event) passedOn->event(e);
}

const CfgDiagSink kSink = {event};

}  // namespace

void sorvantaCaptureHold() {
    capture.holdUntilOpen();
    // Fetched before installing; afterwards it would return this sink, and event would call itself
    // without end.
    passedOn = cfgDiagInstalled();
    cfgDiagInstall(&kSink);
}

bool sorvantaCaptureCreate(const std::string& file) {
    std::string error;
    if (capture.open(textPath(file), PCAP_LINKTYPE_USER0, &error)) return true;
    std::fprintf(stderr, "sorvanta-cli: %s\n", textFromUtf8(error).c_str());
    return false;
}

void sorvantaCaptureEvent(const CfgDiagEvent& e) {
    std::vector<uint8_t> data;
    // Events that yield no record data are left out of the file but still reach the earlier sink.
    if (!cfgCaptureRecordData(e, &data)) return;
    std::string error;
    if (capture.append(e.timeUs, data.data(), data.size(), &error) == CaptureWrite::Stopped)
        std::fprintf(stderr, "sorvanta-cli: %s\n", textFromUtf8(error).c_str());
}
