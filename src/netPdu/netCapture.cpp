/*
 * Builds the packet of a captured frame, swapping the two ends by direction, and finds the tool's
 * own address through a one-entry cache.
 */
#include "netCapture.h"

#include <mutex>

#include "netSocket.h"
#include "pcapFormat.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// Guards the pair below, which must change together.
std::mutex cacheLock;
uint32_t cachedPeer = 0;
uint32_t cachedTool = 0;

}  // namespace

uint32_t netCaptureToolIp(uint32_t peerIp) {
    if (peerIp >> 24 == 127) return kLoopback;
    std::lock_guard<std::mutex> hold(cacheLock);
    // A stored 0 is not a hit, so a peer without a route is looked up again on the next call.
    if (cachedTool != 0 && cachedPeer == peerIp) return cachedTool;
    uint32_t tool = 0;
    if (!netSocketLocalAddrFor(NetAddr{peerIp, 0}, &tool)) tool = 0;
    cachedPeer = peerIp;
    cachedTool = tool;
    return tool;
}

std::vector<uint8_t> netCapturePacket(const NetDiagFrame& f, uint32_t toolIp) {
    if (f.dir == NetDiagDir::In)
        return pcapIpv4Udp(f.peer.ip, f.peer.port, toolIp, f.localPort, f.bytes, f.len);
    return pcapIpv4Udp(toolIp, f.localPort, f.peer.ip, f.peer.port, f.bytes, f.len);
}
