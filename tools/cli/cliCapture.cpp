#include "cliCapture.h"

#include <cstdio>

#include "captureFile.h"
#include "netCapture.h"
#include "textCode.h"

namespace {

CaptureFile capture;

}  // namespace

bool cliCaptureOpen(const std::string& file) {
    std::string error;
    if (capture.open(textPath(file), PCAP_LINKTYPE_IPV4, &error)) return true;
    std::fprintf(stderr, "harlowen-cli: %s\n", textFromUtf8(error).c_str());
    return false;
}

void cliCaptureFrame(const NetDiagFrame& f) {
    const std::vector<uint8_t> pkt = netCapturePacket(f, netCaptureToolIp(f.peer.ip));
    std::string error;
    if (capture.append(f.timeUs, pkt.data(), pkt.size(), &error) == CaptureWrite::Stopped)
        std::fprintf(stderr, "harlowen-cli: %s\n", textFromUtf8(error).c_str());
}

void cliCaptureClose() { capture.close(); }
