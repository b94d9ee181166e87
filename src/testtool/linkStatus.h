// The line beside the status box that says what the link is doing: logging
// in and how often, no answer, refused and why, or connected since when.
// Told from the link's diagnostics (the logins sent, the reader's frames and
// the login verdicts) and its logged-in flag.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "netDiag.h"

// Logins a dialing link sends unheard before it says the reader does not answer.
constexpr int LINK_STATUS_SILENT_LOGINS = 3;

// What the diagnostics have told since the link opened.
struct LinkStatusFacts {
    int loginsSent = 0;        // dialing: logins since the open or the last accepted one
    int loginsUnanswered = 0;  // dialing: logins since the reader was last heard
    NetVerdict refusal = NetVerdict::Sent;  // the latest login refusal since (Sent: none)
    int64_t loggedInUs = 0;                 // when the login was accepted (0: not seen)
};

// The facts after one more datagram.
void linkStatusTake(LinkStatusFacts& f, const NetDiagFrame& frame);

// The line: "" while stopped; utcOffsetMinutes places the login's time.
std::string linkStatusText(bool running, bool listening, int loggedIn, const LinkStatusFacts& f,
                           int utcOffsetMinutes);

// The facts of the link the page runs, told by a diagnostics observer of the
// session's link while it is open, beside any other observer.
class LinkStatusWatch {
  public:
    // Before an open: forgets what the last link told and starts listening.
    void start();
    // Each second while open: in place (started again if it was stopped).
    void keep();
    // After the close: out of the way, so a closed link costs nothing.
    void stop();
    void take(const NetDiagFrame& frame);
    LinkStatusFacts facts() const;

  private:
    mutable std::mutex lock_;  // taken under the link lock; nothing is called while held
    LinkStatusFacts facts_;
};
LinkStatusWatch& linkStatusWatch();
