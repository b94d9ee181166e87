/*
 * Finds free ports and loopback addresses by binding a socket and asking the kernel what it got.
 * The probe closes its socket before returning, so that the test's program can bind the port
 * itself.
 */
#include "freePort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

namespace {

// The port bound at ip:port (port 0: the kernel picks), or 0.
uint16_t probe(int type, uint32_t ip, uint16_t port) {
    const int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    socklen_t n = sizeof a;
    uint16_t bound = 0;
    // With port 0 the number is known only after bind, so getsockname reads it back.
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        bound = ntohs(a.sin_port);
    close(s);
    return bound;
}

}  // namespace

uint16_t freeUdpPort() { return probe(SOCK_DGRAM, INADDR_ANY, 0); }
uint16_t freeTcpPort() { return probe(SOCK_STREAM, INADDR_ANY, 0); }
std::string freeUdpPortText() { return std::to_string(freeUdpPort()); }

std::string freeReaderAddress() {
    // Drawn at random from 127.1.0.1..127.254.255.254, so that two suites on
    // one machine hardly ever draw the same one.
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<uint32_t> host(0x7F010001, 0x7FFEFFFE);
    uint32_t ip = 0;
    for (int tries = 0; tries < 50; ++tries) {
        ip = host(pick);
        const uint32_t last = ip & 255;
        // Last octets 0 and 255 are passed over; the probe returns 4099 only if the bind
        // succeeded, else 0.
        if (last != 0 && last != 255 && probe(SOCK_DGRAM, ip, 4099) == 4099) break;
    }
    // Highest byte first: 0x7F010203 becomes 127.1.2.3.
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." +
           std::to_string((ip >> 8) & 255) + "." + std::to_string(ip & 255);
}
