// The site's links over one NetListener: the site's passwords decide who
// may log in; every reader's reports, answers and datagrams' fates go to
// the monitor.
#include "cliSiteLinks.h"

#include <chrono>
#include <map>

#include "diagLog.h"
#include "netLink.h"
#include "netListener.h"
#include "siteMonitor.h"
#include "tagRegistry.h"
#include "textCode.h"

namespace {

// Wall-clock milliseconds, for what carries no time of its own. Frames bring timeUs, which is
// divided by 1000 to match: 1500000 becomes 1500.
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string addressText(NetAddr a) { return diagAddressText(a.ip, a.port); }

// A datagram's fate that drops it.
bool dropped(NetVerdict v) {
    return v != NetVerdict::Sent && v != NetVerdict::Accepted && v != NetVerdict::LoginAccepted;
}

// What one reader's link tells, handed to the monitor under the reader's name.
class ReaderWatch final : public NetReportObserver,
                          public NetAnswerObserver,
                          public NetDiagObserver {
  public:
    // The lookup uses the member name_, as the parameter has been moved from by then. That works
    // because name_ is declared, and so initialised, before reader_; keep that order.
    ReaderWatch(std::string name, SiteMonitor& monitor, NetDiagObserver* diag)
        : name_(std::move(name)), monitor_(monitor), reader_(monitor.reader(name_)), diag_(diag) {}

    void tagReport(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                   const uint8_t* extra, int extraLen) override {
        if (reader_)
            monitor_.tagReport(*reader_, {tagId, substation, state, rssi, extra, extraLen},
                               nowMs());
    }
    void answered(const NetAnswer& a) override {
        monitor_.answer(name_, a.kind == NetAnswerKind::Call, a.accepted, nowMs());
    }
    // An incoming frame is either reported as dropped, with its verdict, or taken as a sign of
    // life. Accepted tag reports are left out because they reach the monitor through tagReport().
    // Outgoing frames go to diag alone.
    void frame(const NetDiagFrame& f) override {
        if (f.dir == NetDiagDir::In) {
            if (dropped(f.verdict))
                monitor_.dropped(name_, addressText(f.peer), netVerdictName(f.verdict),
                                 f.timeUs / 1000);
            else if (!f.tagReport)
                monitor_.heard(name_, f.timeUs / 1000);
        }
        if (diag_) diag_->frame(f);
    }
    void trace(const char* text) override {
        if (diag_) diag_->trace(text);
    }

  private:
    const std::string name_;  // UTF-8, as the site file has it
    SiteMonitor& monitor_;
    SiteMonitor::Reader* const reader_;  // null for a name not in the site
    NetDiagObserver* diag_;
};

// The reader's tag table: its registry takes the link's reports itself
// (link lock held, then the registry's).
class ToRegistry final : public NetReportObserver {
  public:
    explicit ToRegistry(TagRegistry& registry) : registry_(registry) {}
    void tagReport(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                   const uint8_t* extra, int extraLen) override {
        registry_.update(tagId, substation, state, rssi, extra, extraLen);
    }
    void tableReset() override { registry_.reset(); }

  private:
    TagRegistry& registry_;
};

// Datagrams no reader's link takes: unknown names and strangers.
class StrangerWatch final : public NetDiagObserver {
  public:
    StrangerWatch(SiteMonitor& monitor, NetDiagObserver* diag) : monitor_(monitor), diag_(diag) {}
    // Drops are reported under an empty reader name, since no reader of the site can be held to
    // them.
    void frame(const NetDiagFrame& f) override {
        if (f.dir == NetDiagDir::In && dropped(f.verdict))
            monitor_.dropped("", addressText(f.peer), netVerdictName(f.verdict), f.timeUs / 1000);
        if (diag_) diag_->frame(f);
    }

  private:
    SiteMonitor& monitor_;
    NetDiagObserver* diag_;
};

// Joins the listener to the monitor, translating names between them. byWire_ is keyed by the name
// in the wire's code page and serves the listener's callbacks; wireOf_ leads from the UTF-8 name
// to that key for alarm() and sms(). The links get plain pointers to the watches and registries
// that byWire_ owns, so its entries must stay until the listener is closed.
class ListenerLinks final : public CliSiteLinks, public NetListenerOwner {
  public:
    ListenerLinks(const Site& site, const std::map<std::string, std::string>& passwords,
                  SiteMonitor& monitor, NetDiagObserver* diag, bool traces)
        : monitor_(monitor), traces_(diag && traces), strangers_(monitor, diag), listener_(*this) {
        for (const SiteReader& r : site.readers) {
            auto at = passwords.find(r.name);
            // A reader without a password enters neither map: password() returns false for its
            // name, and alarm() and sms() return false too.
            if (at == passwords.end()) continue;
            // The reader holds its name and password in its own code page.
            Reader& x = byWire_[textToWire(textFromUtf8(r.name))];
            x.name = r.name;
            x.password = textToWire(textFromUtf8(at->second));
            x.watch = std::make_unique<ReaderWatch>(r.name, monitor, diag);
            // Without a registry the pointer stays empty, and linkMade() then adds the watch alone
            // to the reports.
            if (TagRegistry* registry = monitor.registry(r.name))
                x.registry = std::make_unique<ToRegistry>(*registry);
            wireOf_[r.name] = textToWire(textFromUtf8(r.name));
        }
        listener_.diag.add(&strangers_);
    }
    // Runs before the members are destroyed, and does nothing when close() was already called.
    ~ListenerLinks() override { close(); }

    int open(uint16_t port) { return listener_.open(port); }

    // The listener's owner: table lock held, nothing here calls back into it.
    bool password(const std::string& name, std::string* password) override {
        // name comes in the wire's code page, the form byWire_ is keyed by; the password handed
        // out is in that code page too.
        auto at = byWire_.find(name);
        if (at == byWire_.end()) return false;
        *password = at->second.password;
        return true;
    }
    // Attaches the reader's observers to its new link. Frames are watched even without a diag,
    // because ReaderWatch::frame() draws drops and signs of life from them; trace texts are hooked
    // up only when asked for.
    void linkMade(const std::string& name, NetLink& link) override {
        auto at = byWire_.find(name);
        if (at == byWire_.end()) return;
        ReaderWatch* w = at->second.watch.get();
        if (at->second.registry) link.reports.add(at->second.registry.get());
        link.reports.add(w);
        link.answers.add(w);
        link.diagFrames.add(w);
        if (traces_) link.diagTraces.add(w);
    }
    void unknownName(const std::string& name, NetAddr from) override {
        // The name has no entry to take a UTF-8 form from, so the received bytes are converted
        // here; the callbacks below pass on the stored r->name instead.
        monitor_.unknownReader(textToUtf8(textFromWire(name)), addressText(from), nowMs());
    }
    void readerIn(const std::string& name, NetAddr from, NetReaderReason) override {
        if (const Reader* r = find(name)) monitor_.readerIn(r->name, addressText(from), nowMs());
    }
    void readerOut(const std::string& name, NetAddr, NetReaderReason why) override {
        const Reader* r = find(name);
        if (!r) return;
        // Only Closed means that the run ended; every other reason is passed on as a time-out.
        monitor_.readerOut(
            r->name,
            why == NetReaderReason::Closed ? SiteOutReason::RunEnded : SiteOutReason::TimeOut,
            nowMs());
    }
    void slowedDown(const std::string& name, NetAddr from, int failures, int holdSeconds) override {
        if (const Reader* r = find(name))
            monitor_.slowedDown(r->name, from, failures, holdSeconds, nowMs());
    }

    // reader is the UTF-8 name. One without an entry gives false before the listener is asked, so
    // callers see the same answer as for a reader that is not logged in.
    bool alarm(const std::string& reader, int substation, uint32_t tagId, int lightMode,
               int alertLength) override {
        auto at = wireOf_.find(reader);
        return at != wireOf_.end() &&
               listener_.callTag(at->second, substation, tagId, lightMode, alertLength);
    }
    // text must already be in the wire's code page; unlike the reader's name, it is not converted
    // here.
    bool sms(const std::string& reader, const SmsRequest& s, const std::string& text) override {
        auto at = wireOf_.find(reader);
        return at != wireOf_.end() &&
               listener_.sms(at->second, s.substation, s.tagId, s.msgNo, text.c_str());
    }
    // The listener's housekeeping comes first, so that a link it times out is no longer logged in
    // when the states are read below.
    void tick() override {
        listener_.tick();
        const int64_t now = nowMs();
        uint32_t drops = 0;
        if (listener_.kernelDrops(&drops)) monitor_.kernelDrops(drops, now);
        // One buffer serves all readers: the inner loop overwrites each of its NET_SUBSTATIONS
        // entries before it is handed on.
        uint8_t states[NET_SUBSTATIONS];
        for (auto& [wire, r] : byWire_) {
            NetLink* link = listener_.link(wire);
            // A reader that is not logged in sends the monitor no states in this round.
            if (!link || !netLoggedIn(*link)) continue;
            for (int s = 0; s < NET_SUBSTATIONS; ++s) states[s] = netSubstationState(*link, s);
            monitor_.substations(r.name, states, NET_SUBSTATIONS, now);
        }
    }
    bool recvBuffer(int* asked, int* granted) const override {
        return listener_.recvBuffer(asked, granted);
    }
    // Called by the run and again by the destructor; the flag lets the listener be closed once.
    void close() override {
        if (closed_) return;
        closed_ = true;
        listener_.close();
    }

  private:
    struct Reader {
        std::string name;      // UTF-8
        std::string password;  // as the reader holds it
        std::unique_ptr<ReaderWatch> watch;
        std::unique_ptr<ToRegistry> registry;
    };
    // Null for a name without an entry; the callbacks that use it then tell the monitor nothing.
    const Reader* find(const std::string& wireName) const {
        auto at = byWire_.find(wireName);
        return at == byWire_.end() ? nullptr : &at->second;
    }

    // Borrowed: the monitor must outlive the links, whose watches hold references to it as well.
    SiteMonitor& monitor_;
    // False without a diag even when traces were asked for, as there is then nobody to take them.
    const bool traces_;
    // Fixed before the listener opens; read by its thread.
    std::map<std::string, Reader> byWire_;
    std::map<std::string, std::string> wireOf_;  // UTF-8 name to the wire's
    StrangerWatch strangers_;
    NetListener listener_;  // last: closed before what it tells goes
    bool closed_ = false;
};

}  // namespace

std::unique_ptr<CliSiteLinks> cliSiteLinksOpen(uint16_t port, const Site& site,
                                               const std::map<std::string, std::string>& passwords,
                                               SiteMonitor& monitor, NetDiagObserver* diag,
                                               bool traces, int* result) {
    // The constructor fills the name maps before open() lets the first datagram in. When opening
    // fails, *result keeps the reason and the half-started links are destroyed on return.
    auto links = std::make_unique<ListenerLinks>(site, passwords, monitor, diag, traces);
    *result = links->open(port);
    if (*result != NET_OPEN_OK) return nullptr;
    return links;
}
