// bare-recv PORT SECONDS: the least a Win32 program can do to take UDP
// datagrams, the reference wineRecv.sh sets the tools against. A blocking
// recvfrom loop on 127.0.0.1:PORT with a 512 KiB receive buffer counts
// datagrams until standard input ends (or a line comes) or SECONDS pass, then
// prints "received N".
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>

namespace {

SOCKET sock = INVALID_SOCKET;
long received = 0;  // the loop's alone until it has ended

DWORD WINAPI receiveLoop(void*) {
    char buf[2048];
    for (;;) {
        sockaddr_in from{};
        int len = sizeof from;
        int r = recvfrom(sock, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // Closing the socket ends the wait with an error.
        if (r == SOCKET_ERROR && WSAGetLastError() != WSAEMSGSIZE) return 0;
        ++received;
    }
}

DWORD WINAPI waitForInput(void*) {
    char line[64];
    std::fgets(line, sizeof line, stdin);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bare-recv PORT SECONDS\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int seconds = std::atoi(argv[2]);
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
    sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    int bytes = 512 * 1024;
    setsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(u_short(port));
    if (sock == INVALID_SOCKET ||
        bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        std::fprintf(stderr, "bare-recv: cannot bind port %d\n", port);
        return 1;
    }
    HANDLE loop = CreateThread(nullptr, 0, receiveLoop, nullptr, 0, nullptr);
    HANDLE input = CreateThread(nullptr, 0, waitForInput, nullptr, 0, nullptr);
    WaitForSingleObject(input, DWORD(seconds) * 1000);
    closesocket(sock);
    WaitForSingleObject(loop, 5000);
    std::printf("received %ld\n", received);
    std::fflush(stdout);
    // The input thread may still wait on a read.
    ExitProcess(0);
}
