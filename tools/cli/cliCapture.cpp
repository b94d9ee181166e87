#include "cliCapture.h"

#include <cstdio>

#include "captureFile.h"
#include "netCapture.h"
#include "textCode.h"

namespace {

CaptureFile capture;
// The sink installed before this one; set before this one is installed.
const NetDiagSink* passedOn = nullptr;

void frame(const NetDiagFrame& f) {
    cliCaptureFrame(f);
    if (passedOn && passedOn->frame) passedOn->frame(f);
}

void trace(const char* text) {
    if (passedOn && passedOn->trace) passedOn->trace(text);
}

const NetDiagSink kSink = {frame, trace};

}  // namespace

void cliCaptureHold() {
    capture.holdUntilOpen();
    passedOn = netDiagInstalled();
    netDiagInstall(&kSink);
}

bool cliCaptureCreate(const std::string& file) {
    std::string error;
    if (capture.open(textPath(file), PCAP_LINKTYPE_IPV4, &error)) return true;
    std::fprintf(stderr, "harlowen-cli: %s\n", textFromUtf8(error).c_str());
    return false;
}

void cliCaptureStop() {
    if (netDiagInstalled() == &kSink) netDiagInstall(passedOn);
    capture.close();
}

void cliCaptureFrame(const NetDiagFrame& f) {
    const std::vector<uint8_t> pkt = netCapturePacket(f, netCaptureToolIp(f.peer.ip));
    std::string error;
    if (capture.append(f.timeUs, pkt.data(), pkt.size(), &error) == CaptureWrite::Stopped)
        std::fprintf(stderr, "harlowen-cli: %s\n", textFromUtf8(error).c_str());
}
