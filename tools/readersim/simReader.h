// The simulated reader's two UDP personalities as plain state machines:
// datagrams and time in, frames to send and event lines out. The program
// around them only moves bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "netTypes.h"
#include "simTags.h"

struct SimOut {
    NetAddr to;
    std::vector<uint8_t> frame;
};

// Spreads tag reports evenly at a rate, without bursts after a stall.
struct SimPacer {
    int64_t clockMs = -1;
    double budget = 0;
    // After a stall, at most this many milliseconds of reports go out at once.
    int catchUpMs = 100;
    // How many reports are due at nowMs.
    int due(int64_t nowMs, int ratePerSecond);
};

struct SimConfig {
    std::string name = "dev001";      // device name (connect mode)
    std::string password = "602417";  // device password / login password
    std::string loginName = "admin";  // user name expected in wait mode
    int version = 4;                  // protocol version the reader speaks
    int tags = 20;
    uint32_t firstTagId = 1001;  // connect: the first of its tags' ids
    int substations = 4;
    int rate = 20;        // tag reports per second
    int catchUpMs = 100;  // see SimPacer
    unsigned randomStart = 1;
    bool refuseCommands = false;  // answer calls and short messages with a refusal
    bool unasked = false;         // connect: only reports, from the start, with no login
    // Heartbeats, link requests and heartbeat answers of its own (a replay
    // sends the captured ones instead).
    bool ownStatus = true;
};

using SimLog = std::function<void(const std::string&)>;

// Logs in to a listening platform and reports to it.
class SimConnect {
  public:
    SimConnect(const SimConfig& cfg, NetAddr platform, SimLog log);
    void onDatagram(const uint8_t* d, size_t n, NetAddr from, int64_t nowMs,
                    std::vector<SimOut>& out);
    void onTick(int64_t nowMs, std::vector<SimOut>& out);
    bool loggedIn() const { return loggedIn_; }
    uint64_t reportsSent() const { return reportsSent_; }

  private:
    void send(uint8_t type, const uint8_t* payload, size_t len, std::vector<SimOut>& out);
    SimConfig cfg_;
    NetAddr platform_;
    SimLog log_;
    SimTagPopulation tags_;
    bool loggedIn_ = false;
    int64_t nextLoginMs_ = 0;
    int64_t nextHeartbeatMs_ = 0;
    int64_t lastAnswerMs_ = 0;
    SimPacer pacer_;
    uint64_t reportsSent_ = 0;
};

// Waits to be dialled, then reports to whoever logged in.
class SimWait {
  public:
    SimWait(const SimConfig& cfg, SimLog log);
    void onDatagram(const uint8_t* d, size_t n, NetAddr from, int64_t nowMs,
                    std::vector<SimOut>& out);
    void onTick(int64_t nowMs, std::vector<SimOut>& out);
    bool dialled() const { return hasPlatform_; }
    NetAddr platform() const { return platform_; }
    uint64_t reportsSent() const { return reportsSent_; }

  private:
    void send(NetAddr to, uint8_t type, const uint8_t* payload, size_t len,
              std::vector<SimOut>& out);
    SimConfig cfg_;
    SimLog log_;
    SimTagPopulation tags_;
    bool hasPlatform_ = false;
    NetAddr platform_;
    int64_t lastHeardMs_ = 0;
    int64_t nextLinkReqMs_ = 0;
    SimPacer pacer_;
    uint64_t reportsSent_ = 0;
};

// The substation list a reader with k substations sends: 34 states.
void simSubstationStates(int substations, uint8_t* states34);
// Event-line rendering of a short message text (ASCII kept, other bytes \xNN).
std::string simPrintable(const uint8_t* text, size_t len);
std::string simAddrText(NetAddr a);
