// The site listener's guard against guessing a device password: an address
// that keeps answering challenges wrongly gets no challenge for a while, the
// while doubling each time, up to a bound. Plain decisions on values; the
// caller gives the time (seconds on any steady clock) and holds the lock.
//
// Failures are kept per IPv4 address and device name. The port is left out:
// a guesser opens a new socket (a new port) for nothing, so a key with the
// port would slow no one. The name is kept in: two readers behind one NAT
// address share the address but not the name, so a reader with a wrong
// password never holds up its neighbour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

// Wrong answers within NET_GUARD_WINDOW_S before the first hold: a reader
// asks again every few seconds, so a typo'd password shows up within a minute.
constexpr int NET_GUARD_FAILURES = 5;
constexpr int NET_GUARD_WINDOW_S = 60;
// The first hold, doubled at each further round of failures up to the bound:
// a reader whose password was put right waits at most NET_GUARD_MAX_HOLD_S.
constexpr int NET_GUARD_FIRST_HOLD_S = 30;
constexpr int NET_GUARD_MAX_HOLD_S = 600;
// An entry without a failure for this long (and not held) is forgotten.
constexpr int NET_GUARD_FORGET_S = 3600;
// Entries kept at most; beyond, those forgotten go, then the eighth whose last
// failures are oldest, those still held last.
constexpr size_t NET_GUARD_TABLE_CAP = 4096;

// A hold a failure started: seconds 0 when it started none.
struct NetGuardHold {
    int failures = 0;  // wrong answers from the key since it was first seen
    int seconds = 0;
};

class NetGuard {
  public:
    // False while the address is held for the name.
    bool mayChallenge(uint32_t ip, const std::string& name, int64_t nowS) const;
    // A wrong answer to a challenge.
    NetGuardHold failed(uint32_t ip, const std::string& name, int64_t nowS);
    // A right answer: the address starts afresh for the name.
    void succeeded(uint32_t ip, const std::string& name);
    size_t size() const { return table_.size(); }

  private:
    struct Entry {
        int64_t windowStart = 0;
        int64_t lastFailure = 0;
        int64_t heldUntil = 0;
        int inWindow = 0;
        int failures = 0;
        int holdS = 0;  // the last hold, 0 none yet
    };
    static std::string keyOf(uint32_t ip, const std::string& name);
    void forget(int64_t nowS);  // at most once a window, and when full
    void makeRoom(int64_t nowS);
    int64_t lastSweep_ = 0;
    std::unordered_map<std::string, Entry> table_;
};

// Seconds on the steady clock, for the listener.
int64_t netGuardNow();
