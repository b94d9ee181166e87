/*
 * Checks that a captured diagnostic frame becomes an IPv4/UDP packet whose endpoints follow the
 * direction of travel, and that the tool's own address is worked out from the peer's. Packets are
 * built by netCapturePacket and read back by pcapIpv4UdpParse, so each side is tested against the
 * other.
 */
#include "netCapture.h"

#include <gtest/gtest.h>

#include "netSocket.h"
#include "pcapFormat.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(NetCapture, PacketRunsBetweenPeerAndToolAsTheFrameTravelled) {
    const Bytes bytes{'Q', 'K', 'R', 'F', 4, 0x3A, 0, 0, 0, 0};
    struct {
        NetDiagDir dir;
        uint32_t src, dst;
        uint16_t srcPort, dstPort;
    } cases[] = {
        {NetDiagDir::In, 0xC0A801C3, 0xC0A80105, 4099, 8800},
        {NetDiagDir::Out, 0xC0A80105, 0xC0A801C3, 8800, 4099},
    };
    for (const auto& c : cases) {
        NetDiagFrame f{};
        f.dir = c.dir;
        // The peer is the same in both cases, so dir alone decides where it lands: In gives source
        // port 4099, Out gives destination port 4099.
        f.peer = NetAddr{0xC0A801C3, 4099};
        f.localPort = 8800;
        f.bytes = bytes.data();
        f.len = bytes.size();
        const Bytes pkt = netCapturePacket(f, 0xC0A80105);
        uint32_t src = 0, dst = 0;
        uint16_t sp = 0, dp = 0;
        const uint8_t* payload = nullptr;
        size_t n = 0;
        ASSERT_TRUE(pcapIpv4UdpParse(pkt.data(), pkt.size(), &src, &sp, &dst, &dp, &payload, &n));
        EXPECT_EQ(src, c.src) << int(c.dir);
        EXPECT_EQ(dst, c.dst) << int(c.dir);
        EXPECT_EQ(sp, c.srcPort) << int(c.dir);
        EXPECT_EQ(dp, c.dstPort) << int(c.dir);
        // The UDP payload must be the whole frame, header included.
        EXPECT_EQ(Bytes(payload, payload + n), bytes);
    }
}

TEST(NetCapture, ToolAddressTowardAPeer) {
    EXPECT_EQ(netCaptureToolIp(0x7F000001), 0x7F000001u);
    EXPECT_EQ(netCaptureToolIp(0x7F050607), 0x7F000001u) << "any loopback peer";
    // The route to a loopback address leaves from loopback.
    netStartup();
    uint32_t local = 0;
    ASSERT_TRUE(netSocketLocalAddrFor(NetAddr{0x7F000001, 8800}, &local));
    EXPECT_EQ(local, 0x7F000001u);
}

}  // namespace
