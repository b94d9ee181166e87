// A pty pair standing in for a COM port and the reader at its far end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct PtyPair {
    int reader = -1;  // master: the reader's end
    int port = -1;    // slave, kept open by the test so the line stays up
    std::string path;

    PtyPair() {
        char name[128] = {};
        if (openpty(&reader, &port, name, nullptr, nullptr) != 0) return;
        path = name;
        fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() {
        if (reader >= 0) close(reader);
        if (port >= 0) close(port);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return reader >= 0; }

    void send(const std::vector<uint8_t>& bytes) const {
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = write(reader, bytes.data() + at, bytes.size() - at);
            if (n > 0)
                at += size_t(n);
            else {
                pollfd p{reader, POLLOUT, 0};
                if (poll(&p, 1, 1000) <= 0) return;
            }
        }
    }

    // Reads until count bytes have come or bound has passed.
    std::vector<uint8_t> receive(size_t count,
                                 std::chrono::milliseconds bound = std::chrono::seconds(5)) const {
        std::vector<uint8_t> got;
        const auto end = std::chrono::steady_clock::now() + bound;
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{reader, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            uint8_t buf[512];
            const ssize_t n = read(reader, buf, std::min(sizeof buf, count - got.size()));
            if (n > 0) got.insert(got.end(), buf, buf + n);
        }
        return got;
    }
};
