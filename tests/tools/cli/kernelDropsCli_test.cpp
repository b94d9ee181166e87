// harlowen-cli listen tells the datagrams the system dropped: paused while a
// burst larger than its receive buffer arrives over loopback, it finds the
// count in a tick once it runs again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "spawnedProgram_posix.h"
#include "stoppedBurst_posix.h"

namespace {

using namespace std::chrono_literals;

// Far past the half megabyte the listening role asks for (the system counts a
// small datagram as a kilobyte or so of buffer).
constexpr int kBurst = 20000;

// A loopback port no one holds now (the system's pick), so that no other test
// on the machine shares it.
uint16_t freePort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    const bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    if (fd >= 0) close(fd);
    return ok ? ntohs(a.sin_port) : 0;
}

// The kernelDrops of the next tick line, waiting at most bound; -2 when none
// came, -1 for null.
int64_t nextTickDrops(SpawnedProgram& cli, std::chrono::milliseconds bound) {
    if (!cli.waitForLine("\"event\":\"tick\"", bound)) return -2;
    const nlohmann::json tick = nlohmann::json::parse(cli.lastLine(), nullptr, false);
    if (!tick.is_object() || !tick.contains("kernelDrops")) return -2;
    const nlohmann::json& drops = tick["kernelDrops"];
    return drops.is_null() ? -1 : drops.get<int64_t>();
}

}  // namespace

TEST(KernelDropsCli, ABurstWhilePausedIsCountedInTheTick) {
    const uint16_t port = freePort();
    ASSERT_NE(port, 0);
    SpawnedProgram cli(
        {HARLOWEN_CLI, "listen", "--port", std::to_string(port), "--json", "--duration", "60"});
    ASSERT_TRUE(cli.started());
    EXPECT_EQ(nextTickDrops(cli, 10s), 0);

    EXPECT_EQ(sendBurstWhileStopped(cli.pid(), port, kBurst), kBurst);

    // A tick or two may have been written before the pause; the count shows
    // within a few.
    int64_t drops = 0;
    for (int i = 0; i < 5 && drops <= 0; ++i) drops = nextTickDrops(cli, 5s);
    EXPECT_GT(drops, 0);
    EXPECT_LT(drops, kBurst);
}
