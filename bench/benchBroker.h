// A mosquitto of the benchmark's own on a free loopback port (its own
// configuration, no system service), and the CPU it used.
#pragma once

#include <string>

class BenchBroker {
  public:
    // Starts it and waits (bounded) until it takes connections; ok() says whether it did.
    explicit BenchBroker(const std::string& dir);
    ~BenchBroker();
    BenchBroker(const BenchBroker&) = delete;
    BenchBroker& operator=(const BenchBroker&) = delete;

    bool ok() const { return pid_ > 0 && port_ > 0; }
    int port() const { return port_; }
    // User and system CPU seconds it has used so far.
    double cpuSeconds() const;

  private:
    int pid_ = -1;
    int port_ = 0;
    std::string conf_;
};
