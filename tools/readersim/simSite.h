// Many simulated readers of one site, each logging in with its own name and
// password from its own source port. Plain state: the program gives each
// reader its socket, the datagrams it receives and the time; the site says
// what each sends, and when a reader is silent or wants a new port.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "simReader.h"

struct SimSiteReader {
    std::string name;
    std::string password;
    bool wrongPassword = false;  // logs in with a password other than its own
    double silentAtS = -1;       // falls silent at this second of the run, for silentForS
    double silentForS = 0;
    double newPortAtS = -1;  // logs in again from a new port at this second
};

// Readers dev001..devN (or the names given), each with its own tags: reader i
// reports tags firstTagId + i * tagsPerReader onward.
std::vector<SimSiteReader> simSiteReaders(int count, const std::vector<std::string>& names,
                                          const std::vector<std::string>& passwords,
                                          const std::string& defaultPassword);

// The options naming readers: --wrong-password NAME, --silent NAME:AT:FOR,
// --new-port NAME:AT (seconds of the run); false naming the one that names
// no reader.
bool simSiteApply(std::vector<SimSiteReader>& readers, const std::vector<std::string>& wrong,
                  const std::vector<std::string>& silent, const std::vector<std::string>& newPort,
                  std::string* error);

class SimSite {
  public:
    SimSite(const std::vector<SimSiteReader>& readers, const SimConfig& base, NetAddr platform,
            SimLog log);
    size_t size() const { return readers_.size(); }
    const SimSiteReader& reader(size_t i) const { return readers_[i]; }

    // False while reader i is silent: it neither hears nor says anything.
    bool speaking(size_t i, int64_t nowMs) const;
    // True once, when reader i is to log in again from a new port: the
    // program gives it a new socket; the reader starts its link afresh.
    bool takeNewPort(size_t i, int64_t nowMs);
    void onDatagram(size_t i, const uint8_t* d, size_t n, NetAddr from, int64_t nowMs,
                    std::vector<SimOut>& out);
    void onTick(size_t i, int64_t nowMs, std::vector<SimOut>& out);
    uint64_t reportsSent() const;
    size_t loggedIn() const;

  private:
    std::unique_ptr<SimConnect> makeLink(size_t i) const;
    double secondsOf(int64_t nowMs) const { return startMs_ < 0 ? 0 : (nowMs - startMs_) / 1000.0; }
    std::vector<SimSiteReader> readers_;
    SimConfig base_;
    NetAddr platform_;
    SimLog log_;
    std::vector<std::unique_ptr<SimConnect>> links_;
    std::vector<bool> movedPort_;
    std::vector<bool> wasSilent_;
    uint64_t reportsBefore_ = 0;  // by links replaced with a new port
    int64_t startMs_ = -1;
};
