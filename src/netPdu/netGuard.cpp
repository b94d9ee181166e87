/*
 * Counts wrong answers per key and turns every full round of them into a hold. failed does the
 * counting and starts holds, mayChallenge only reads the result, and succeeded drops the entry
 * with its whole history. Old entries are swept from within failed, so no timer is needed.
 */
#include "netGuard.h"

#include <algorithm>
#include <chrono>
#include <vector>

// The address always fills the first four bytes, so no name can make two different addresses share
// a key.
std::string NetGuard::keyOf(uint32_t ip, const std::string& name) {
    std::string k(4, '\0');
    for (int i = 0; i < 4; ++i) k[size_t(i)] = char(ip >> (8 * i));
    return k + name;
}

bool NetGuard::mayChallenge(uint32_t ip, const std::string& name, int64_t nowS) const {
    if (table_.empty()) return true;
    auto at = table_.find(keyOf(ip, name));
    return at == table_.end() || at->second.heldUntil <= nowS;
}

void NetGuard::forget(int64_t nowS) {
    lastSweep_ = nowS;
    for (auto it = table_.begin(); it != table_.end();) {
        const Entry& e = it->second;
        if (e.heldUntil <= nowS && e.lastFailure + NET_GUARD_FORGET_S <= nowS)
            it = table_.erase(it);
        else
            ++it;
    }
}

void NetGuard::makeRoom(int64_t nowS) {
    forget(nowS);
    if (table_.size() < NET_GUARD_TABLE_CAP) return;
    // Full of recent failures: the oldest eighth goes at once (so a flood
    // costs one pass per eighth), those still held last, so a flood from many
    // addresses does not free the one being held.
    std::vector<std::unordered_map<std::string, Entry>::iterator> all;
    all.reserve(table_.size());
    for (auto it = table_.begin(); it != table_.end(); ++it) all.push_back(it);
    const size_t drop = NET_GUARD_TABLE_CAP / 8;
    // Only the partition matters, not a full sort: the first 512 of 4096 entries go. Erasing from
    // an unordered_map leaves the other iterators valid, so the collected ones can be used one
    // after another.
    std::nth_element(all.begin(), all.begin() + drop, all.end(), [nowS](auto a, auto b) {
        const bool aHeld = a->second.heldUntil > nowS, bHeld = b->second.heldUntil > nowS;
        return aHeld != bHeld ? !aHeld : a->second.lastFailure < b->second.lastFailure;
    });
    for (size_t i = 0; i < drop; ++i) table_.erase(all[i]);
}

NetGuardHold NetGuard::failed(uint32_t ip, const std::string& name, int64_t nowS) {
    if (nowS - lastSweep_ >= NET_GUARD_WINDOW_S) forget(nowS);
    std::string key = keyOf(ip, name);
    auto at = table_.find(key);
    if (at == table_.end()) {
        if (table_.size() >= NET_GUARD_TABLE_CAP) makeRoom(nowS);
        at = table_.emplace(std::move(key), Entry{}).first;
        at->second.windowStart = nowS;
    }
    Entry& e = at->second;
    // The window starts at a failure and does not slide. Failures at 0, 10, 20 and 30 s followed
    // by one at 60 s leave inWindow at 1.
    if (nowS - e.windowStart >= NET_GUARD_WINDOW_S) {
        e.windowStart = nowS;
        e.inWindow = 0;
    }
    e.lastFailure = nowS;
    ++e.failures;
    if (++e.inWindow < NET_GUARD_FAILURES) return {e.failures, 0};
    // Successive holds last 30, 60, 120, 240, 480 and then 600 s, as 960 is cut to the bound.
    // holdS outlives the hold itself, which is what makes the next one longer.
    e.holdS = e.holdS == 0 ? NET_GUARD_FIRST_HOLD_S : std::min(e.holdS * 2, NET_GUARD_MAX_HOLD_S);
    e.heldUntil = nowS + e.holdS;
    e.windowStart = nowS;
    e.inWindow = 0;
    return {e.failures, e.holdS};
}

void NetGuard::succeeded(uint32_t ip, const std::string& name) {
    if (!table_.empty()) table_.erase(keyOf(ip, name));
}

int64_t netGuardNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}
