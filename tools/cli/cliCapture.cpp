/*
 * Copies the frames of the page link into a pcap file. cliCaptureHold() starts observing and
 * holding frames, cliCaptureCreate() then opens the file, and cliCaptureStop() ends both. Each
 * frame is rebuilt as an IPv4 packet before it is appended.
 */
#include "cliCapture.h"

#include <cstdio>

#include "captureFile.h"
#include "netCapture.h"
#include "pageLink.h"
#include "textCode.h"

namespace {

CaptureFile capture;

// An observer of the session's link of its own, beside the trace and the page.
class ToCapture final : public NetDiagObserver {
  public:
    void frame(const NetDiagFrame& f) override { cliCaptureFrame(f); }
};
ToCapture toCapture;
bool holding = false;

}  // namespace

void cliCaptureHold() {
    capture.holdUntilOpen();
    pageLink().diagAdd(&toCapture, false);
    holding = true;
}

bool cliCaptureCreate(const std::string& file) {
    std::string error;
    if (capture.open(textPath(file), PCAP_LINKTYPE_IPV4, &error)) return true;
    std::fprintf(stderr, "harlowen-cli: %s\n", textFromUtf8(error).c_str());
    return false;
}

void cliCaptureStop() {
    // Removed only if cliCaptureHold() added it, so a stop without a hold leaves the link's
    // observers alone.
    if (holding) pageLink().diagRemove(&toCapture);
    holding = false;
    capture.close();
}

void cliCaptureFrame(const NetDiagFrame& f) {
    const std::vector<uint8_t> pkt = netCapturePacket(f, netCaptureToolIp(f.peer.ip));
    std::string error;
    if (capture.append(f.timeUs, pkt.data(), pkt.size(), &error) == CaptureWrite::Stopped)
        std::fprintf(stderr, "harlowen-cli: %s\n", textFromUtf8(error).c_str());
}
