#include "sorvantaCapture.h"

#include <cstdio>

#include "captureFile.h"
#include "cfgCapture.h"
#include "textCode.h"

namespace {

CaptureFile capture;

}  // namespace

bool sorvantaCaptureOpen(const std::string& file) {
    std::string error;
    if (capture.open(textPath(file), PCAP_LINKTYPE_USER0, &error)) return true;
    std::fprintf(stderr, "sorvanta-cli: %s\n", textFromUtf8(error).c_str());
    return false;
}

void sorvantaCaptureEvent(const CfgDiagEvent& e) {
    std::vector<uint8_t> data;
    if (!cfgCaptureRecordData(e, &data)) return;
    std::string error;
    if (capture.append(e.timeUs, data.data(), data.size(), &error) == CaptureWrite::Stopped)
        std::fprintf(stderr, "sorvanta-cli: %s\n", textFromUtf8(error).c_str());
}

void sorvantaCaptureClose() { capture.close(); }
