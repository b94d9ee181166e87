// Datagrams sent to a program's loopback port while the program is stopped,
// so that they pile up past its socket's receive buffer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// How many of count datagrams went out; -1 when the program could not be
// stopped or no socket was had. The program runs on again either way.
inline int sendBurstWhileStopped(pid_t pid, uint16_t port, int count) {
    const int tx = socket(AF_INET, SOCK_DGRAM, 0);
    if (tx < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    const char datagram[16] = "not a frame";
    int sent = -1;
    if (kill(pid, SIGSTOP) == 0) {
        sent = 0;
        for (int i = 0; i < count; ++i)
            sent += sendto(tx, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&to),
                           sizeof to) == ssize_t(sizeof datagram);
        kill(pid, SIGCONT);
    }
    close(tx);
    return sent;
}
