/*
 * Builds a list of simulated readers, marks the faults asked for by name, then plays the readers
 * side by side, one SimConnect link each. One index picks a reader's settings, link and flags
 * across parallel vectors. Datagrams and ticks reach a link only while its reader is speaking, and
 * the link adds what it sends to the caller's out. SimSite copies the list, so simSiteApply has to
 * run before the site is built. Fault times count from the first nowMs given to takeNewPort or
 * onTick.
 */
#include "simSite.h"

#include <cstdio>
#include <cstdlib>

std::vector<SimSiteReader> simSiteReaders(int count, const std::vector<std::string>& names,
                                          const std::vector<std::string>& passwords,
                                          const std::string& defaultPassword) {
    std::vector<SimSiteReader> out;
    for (int i = 0; i < count; ++i) {
        SimSiteReader r;
        if (size_t(i) < names.size()) {
            r.name = names[size_t(i)];
        } else {
            // Room for "dev", the ten digits of the largest int and the terminator: 14 bytes.
            char name[16];
            std::snprintf(name, sizeof name, "dev%03d", i + 1);
            r.name = name;
        }
        r.password = size_t(i) < passwords.size() ? passwords[size_t(i)] : defaultPassword;
        out.push_back(r);
    }
    return out;
}

SimSite::SimSite(const std::vector<SimSiteReader>& readers, const SimConfig& base, NetAddr platform,
                 SimLog log)
    : readers_(readers),
      base_(base),
      platform_(platform),
      log_(std::move(log)),
      movedPort_(readers.size(), false),
      wasSilent_(readers.size(), false) {
    for (size_t i = 0; i < readers_.size(); ++i) links_.push_back(makeLink(i));
}

std::unique_ptr<SimConnect> SimSite::makeLink(size_t i) const {
    const SimSiteReader& r = readers_[i];
    SimConfig c = base_;
    c.name = r.name;
    c.password = r.password;
    // The second choice keeps the password wrong even for a reader whose own password is "wrong".
    if (r.wrongPassword) c.password = r.password == "wrong" ? "wrong2" : "wrong";
    // Gives each reader its own block of tags: with firstTagId 1000 and 50 tags, reader 2 starts
    // at 1100. A link rebuilt for a new port gets the same block and random start again.
    c.firstTagId = base_.firstTagId + uint32_t(i) * uint32_t(base_.tags);
    c.randomStart = base_.randomStart + unsigned(i);
    const std::string name = r.name;
    SimLog log = log_;
    return std::make_unique<SimConnect>(c, platform_, [log, name](const std::string& line) {
        if (log) log("reader " + name + ": " + line);
    });
}

bool SimSite::speaking(size_t i, int64_t nowMs) const {
    const SimSiteReader& r = readers_[i];
    const double s = secondsOf(nowMs);
    // The end is exclusive: silent at 10 for 5 covers 10.0 s up to but not including 15.0 s. A
    // negative silentAtS means no silence.
    return !(r.silentAtS >= 0 && s >= r.silentAtS && s < r.silentAtS + r.silentForS);
}

bool SimSite::takeNewPort(size_t i, int64_t nowMs) {
    if (startMs_ < 0) startMs_ = nowMs;
    const SimSiteReader& r = readers_[i];
    if (movedPort_[i] || r.newPortAtS < 0 || secondsOf(nowMs) < r.newPortAtS) return false;
    movedPort_[i] = true;
    // The old link's count must be saved before the link is replaced, or reportsSent() would drop.
    reportsBefore_ += links_[i]->reportsSent();
    links_[i] = makeLink(i);
    return true;
}

void SimSite::onDatagram(size_t i, const uint8_t* d, size_t n, NetAddr from, int64_t nowMs,
                         std::vector<SimOut>& out) {
    // What arrives during a silence is dropped, not kept for later.
    if (speaking(i, nowMs)) links_[i]->onDatagram(d, n, from, nowMs, out);
}

void SimSite::onTick(size_t i, int64_t nowMs, std::vector<SimOut>& out) {
    if (startMs_ < 0) startMs_ = nowMs;
    const bool silent = !speaking(i, nowMs);
    // Logs only the change, since onTick runs on every pass.
    if (silent != wasSilent_[i] && log_)
        log_("reader " + readers_[i].name + (silent ? ": falls silent" : ": speaks again"));
    wasSilent_[i] = silent;
    if (!silent) links_[i]->onTick(nowMs, out);
}

uint64_t SimSite::reportsSent() const {
    uint64_t n = reportsBefore_;
    for (const auto& l : links_) n += l->reportsSent();
    return n;
}

size_t SimSite::loggedIn() const {
    size_t n = 0;
    for (const auto& l : links_) n += l->loggedIn() ? 1 : 0;
    return n;
}

namespace {

// The first reader of that name wins. The pointer goes into the vector, so it holds only until the
// vector is resized.
SimSiteReader* named(std::vector<SimSiteReader>& readers, const std::string& name) {
    for (SimSiteReader& r : readers)
        if (r.name == name) return &r;
    return nullptr;
}

// "NAME:N[:N]" with the numbers seconds; the name may itself hold colons.
bool nameAndSeconds(const std::string& text, int count, std::string* name, double* s) {
    std::string rest = text;
    // Numbers are taken off the right end, which leaves colons in the name alone: "a:b:10:5" with
    // count 2 gives s[1] = 5, s[0] = 10 and the name "a:b".
    for (int k = count - 1; k >= 0; --k) {
        const size_t colon = rest.rfind(':');
        if (colon == std::string::npos) return false;
        const std::string num = rest.substr(colon + 1);
        char* end = nullptr;
        s[k] = std::strtod(num.c_str(), &end);
        // An empty number needs its own test, as strtod then stops at the terminator just as after
        // a good one. The negated range test also turns away NaN.
        if (num.empty() || *end != '\0' || !(s[k] >= 0 && s[k] < 1e7)) return false;
        rest.erase(colon);
    }
    *name = rest;
    return true;
}

}  // namespace

// Changes readers in place and stops at the first bad option, so earlier options stay applied
// after a false. A later option for the same reader overwrites the earlier one.
bool simSiteApply(std::vector<SimSiteReader>& readers, const std::vector<std::string>& wrong,
                  const std::vector<std::string>& silent, const std::vector<std::string>& newPort,
                  std::string* error) {
    for (const std::string& n : wrong) {
        SimSiteReader* r = named(readers, n);
        if (!r) return *error = "--wrong-password: " + n + " is not one of the readers", false;
        r->wrongPassword = true;
    }
    for (const std::string& t : silent) {
        std::string n;
        double s[2];
        SimSiteReader* r = nameAndSeconds(t, 2, &n, s) ? named(readers, n) : nullptr;
        if (!r) return *error = "--silent: " + t + " is not READER:AT:FOR of a reader", false;
        r->silentAtS = s[0];
        r->silentForS = s[1];
    }
    for (const std::string& t : newPort) {
        std::string n;
        double s[1];
        SimSiteReader* r = nameAndSeconds(t, 1, &n, s) ? named(readers, n) : nullptr;
        if (!r) return *error = "--new-port: " + t + " is not READER:AT of a reader", false;
        r->newPortAtS = s[0];
    }
    return true;
}
