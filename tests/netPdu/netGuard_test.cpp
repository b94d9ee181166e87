// The site listener's guard, driven through the listener in process with the
// time fixed: a challenge takes one answer, an address that keeps answering
// wrongly is held for a time that doubles up to its bound, and no one else is
// held up meanwhile.
#include "netGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "netFrame.h"
#include "netListener.h"
#include "netMessages.h"

namespace {

// The last byte of each address is what Site::slowedDown prints, so the guesser shows up as 9 in
// the expected strings and the reader as 10.
constexpr uint32_t kGuesser = 0x7F000009;  // 127.0.0.9
constexpr uint32_t kReader = 0x7F00000A;   // 127.0.0.10

// What the listener sent, and the time it reads.
std::vector<std::pair<NetAddr, Bytes>> sent;
// Never reset between cases: it moves only by Wait steps. Each case builds its own listener, so
// only the differences within a case matter, not where the clock stands when it starts.
int64_t now = 1000;
// The hook has no context argument, so what was sent lands in a variable at namespace scope, which
// the test empties before every step.
void capture(const uint8_t* f, size_t n, NetAddr to) { sent.push_back({to, Bytes(f, f + n)}); }
int64_t fixedNow() { return now; }

class Site final : public NetListenerOwner {
  public:
    std::vector<std::string> slowed;
    bool password(const std::string& name, std::string* password) override {
        if (name != "dev1" && name != "dev2") return false;
        *password = name == "dev1" ? "secret1" : "secret2";
        return true;
    }
    void slowedDown(const std::string& name, NetAddr from, int failures, int seconds) override {
        slowed.push_back(name + " " + std::to_string(from.ip & 0xFF) + ":" +
                         std::to_string(from.port) + " " + std::to_string(failures) + " " +
                         std::to_string(seconds));
    }
};

class Verdicts final : public NetDiagObserver {
  public:
    std::vector<NetVerdict> seen;
    void frame(const NetDiagFrame& f) override { seen.push_back(f.verdict); }
};

// One step of a case: who does what, and what the listener answers.
enum class Do { Login, Right, Wrong, Short, Wait };
enum class Reply { Challenge, Silent, Accepted, Refused };
struct Step {
    Do what;
    NetAddr from;  // Wait: from.port is the seconds
    Reply reply;
    const char* name = "dev1";
};

NetAddr at(uint32_t ip, uint16_t port = 4100) { return NetAddr{ip, port}; }
// The seconds travel in the 16-bit port field, so a single wait can't exceed 65535 s.
Step waitS(int seconds) { return {Do::Wait, NetAddr{0, uint16_t(seconds)}, Reply::Silent}; }
// n rounds of a login and a wrong answer, the last of which starts a hold.
std::vector<Step> fails(int n, NetAddr from, const char* name = "dev1") {
    std::vector<Step> s;
    for (int i = 0; i < n; ++i) {
        s.push_back({Do::Login, from, Reply::Challenge, name});
        s.push_back({Do::Wrong, from, Reply::Refused, name});
    }
    return s;
}
// Lets a case be written as a sum of steps. A bare braced list can't be an operand of +, which is
// why the cases spell out std::vector<Step> in front of theirs.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<Step> logsIn(NetAddr from, const char* name = "dev1") {
    return {{Do::Login, from, Reply::Challenge, name}, {Do::Right, from, Reply::Accepted, name}};
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> slowed;  // name ip:port failures seconds, as told to the owner
};

// The bound reached: 30, 60, ... doubling, then the bound again.
std::vector<Step> holdsUpToTheBound() {
    std::vector<Step> s;
    // Seven rounds give holds of 30, 60, 120, 240, 480, 600 and 600: the sixth would be 960 and is
    // cut to the bound, and the seventh shows that it stays there.
    for (int hold = NET_GUARD_FIRST_HOLD_S, round = 0; round < 7; ++round) {
        // Each round checks both edges of its hold: silent at once, silent at hold - 1, and
        // challenged at exactly hold seconds by the first login of the next round. The silent
        // logins in between therefore must not lengthen the hold. The failure count runs on
        // through the holds, so the owner is told 5, 10, 15 and so on up to 35.
        s = s + fails(NET_GUARD_FAILURES, at(kGuesser)) +
            std::vector<Step>{{Do::Login, at(kGuesser), Reply::Silent},
                              waitS(hold - 1),
                              {Do::Login, at(kGuesser), Reply::Silent},
                              waitS(1)};
        hold = std::min(hold * 2, NET_GUARD_MAX_HOLD_S);
    }
    return s;
}

// Five failures and a first hold of 30 s are written out in the expected strings while the steps
// use the constants, so changing a constant means changing these strings too. The neighbour case
// shows that a hold belongs to address and name together: dev2 gets in from the held address, and
// its success doesn't lift the hold on dev1. In the last two cases eight failures cause no hold,
// because the window passed or a right answer came after the fourth.
const Case kCases[] = {
    {"a wrong answer ends its challenge: the right one after it is refused",
     std::vector<Step>{{Do::Login, at(kReader), Reply::Challenge},
                       {Do::Wrong, at(kReader), Reply::Refused},
                       {Do::Right, at(kReader), Reply::Refused}} +
         logsIn(at(kReader)),
     {}},
    {"so does an answer of the wrong length",
     std::vector<Step>{{Do::Login, at(kReader), Reply::Challenge},
                       {Do::Short, at(kReader), Reply::Refused},
                       {Do::Right, at(kReader), Reply::Refused}},
     {}},
    {"five wrong answers within a minute hold the address, every port of it, for 30 s",
     fails(NET_GUARD_FAILURES, at(kGuesser)) +
         std::vector<Step>{{Do::Login, at(kGuesser), Reply::Silent},
                           {Do::Login, at(kGuesser, 5555), Reply::Silent},
                           waitS(NET_GUARD_FIRST_HOLD_S - 1),
                           {Do::Login, at(kGuesser), Reply::Silent},
                           waitS(1)} +
         logsIn(at(kGuesser)),
     {"dev1 9:4100 5 30"}},
    {"the hold doubles at each round, up to its bound",
     holdsUpToTheBound(),
     {"dev1 9:4100 5 30", "dev1 9:4100 10 60", "dev1 9:4100 15 120", "dev1 9:4100 20 240",
      "dev1 9:4100 25 480", "dev1 9:4100 30 600", "dev1 9:4100 35 600"}},
    {"the right reader from another address logs in at once meanwhile, and a neighbour "
     "behind the same address with a name of its own",
     fails(NET_GUARD_FAILURES, at(kGuesser)) + logsIn(at(kReader)) +
         logsIn(at(kGuesser, 4200), "dev2") +
         std::vector<Step>{{Do::Login, at(kGuesser), Reply::Silent}},
     {"dev1 9:4100 5 30"}},
    {"failures spread over more than a minute hold no one",
     fails(NET_GUARD_FAILURES - 1, at(kGuesser)) + std::vector<Step>{waitS(NET_GUARD_WINDOW_S)} +
         fails(NET_GUARD_FAILURES - 1, at(kGuesser)) + logsIn(at(kGuesser)),
     {}},
    {"a right answer starts the address afresh",
     fails(NET_GUARD_FAILURES - 1, at(kReader)) + logsIn(at(kReader)) +
         fails(NET_GUARD_FAILURES - 1, at(kReader)) + logsIn(at(kReader)),
     {}},
};

// Reserves header plus payload, then cuts the buffer to the length netFrameBuild returns.
Bytes frameOf(uint8_t type, const Bytes& payload) {
    Bytes f(NET_HEADER_LEN + payload.size());
    f.resize(netFrameBuild(f.data(), NET_VERSION_4, type, payload.data(), payload.size()));
    return f;
}

Bytes nameOf(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// The digest covers the password as a fixed-width field, not as a bare string, so it has to go
// through netCopyField first. The challenge is passed without a length and must be a full
// NET_CHALLENGE_LEN bytes.
Bytes answerTo(const Bytes& challenge, const char* password) {
    uint8_t field[NET_DEV_FIELD_LEN];
    netCopyField(field, sizeof field, password);
    uint8_t digest[NET_DIGEST_LEN];
    netAuthDigest(challenge.data(), field, digest);
    return Bytes(digest, digest + NET_DIGEST_LEN);
}

// Sorts the listener's answer by type byte and length, and checks that exactly one frame went back
// to the address and port that asked. These are EXPECTs because gtest's ASSERTs can't be used in a
// function that returns a value.
Reply replyOf(const std::vector<std::pair<NetAddr, Bytes>>& out, NetAddr to, Bytes* challenge) {
    if (out.empty()) return Reply::Silent;
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].first.ip, to.ip);
    EXPECT_EQ(out[0].first.port, to.port);
    const Bytes& f = out[0].second;
    // Only a login answer of full length carries a challenge. The caller's copy is left alone
    // otherwise, so a Right step after a Wrong one answers the same, already used challenge again.
    if (f[5] == CP_LOGIN_ACK && f.size() == NET_HEADER_LEN + NET_LOGIN_ACK_LEN) {
        *challenge = Bytes(f.begin() + 11, f.end());
        return Reply::Challenge;
    }
    if (f[5] == CP_AUTH_ACK && f.size() == NET_HEADER_LEN + sizeof NET_AUTH_ACCEPT)
        return Reply::Accepted;
    // Whatever is neither a full challenge nor a full acceptance counts as a refusal.
    return Reply::Refused;
}

TEST(ListenerGuard, OneAnswerPerChallengeAndFailingAddressesSlowed) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Site site;
        Verdicts verdicts;
        NetListener listener(site);
        listener.setSendHook(capture);
        listener.setGuardClock(fixedNow);
        listener.diag.add(&verdicts);
        Bytes challenge(NET_CHALLENGE_LEN);
        int i = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE("step " + std::to_string(i++));
            sent.clear();
            const char* password = std::string(s.name) == "dev1" ? "secret1" : "secret2";
            Bytes f;
            switch (s.what) {
                case Do::Wait:
                    // No request is made, so the continue skips the listener and the checks below.
                    now += s.from.port;
                    continue;
                case Do::Login:
                    f = frameOf(CP_LOGIN_REQ, nameOf(s.name));
                    break;
                case Do::Right:
                    f = frameOf(CP_AUTH_REQ, answerTo(challenge, password));
                    break;
                case Do::Wrong:
                    // A digest of the proper length over the current challenge, wrong only in its
                    // password.
                    f = frameOf(CP_AUTH_REQ, answerTo(challenge, "guess"));
                    break;
                case Do::Short:
                    f = frameOf(CP_AUTH_REQ, Bytes(NET_DIGEST_LEN - 1, 0x5A));
                    break;
            }
            verdicts.seen.clear();
            // Handled in this call with no socket opened, so everything the listener sends is
            // already in sent when it returns.
            listener.handle(f.data(), f.size(), s.from);
            ASSERT_EQ(int(replyOf(sent, s.from, &challenge)), int(s.reply));
            // A held request is told to the diagnostics with its own verdict.
            const bool held = !verdicts.seen.empty() && verdicts.seen[0] == NetVerdict::SlowedDown;
            // Checked in both directions: a silent login must carry the SlowedDown verdict, and no
            // other request may.
            EXPECT_EQ(held, s.what == Do::Login && s.reply == Reply::Silent);
        }
        EXPECT_EQ(site.slowed, c.slowed);
        listener.diag.remove(&verdicts);
    }
}

// Drives the guard alone, with the time passed in as an argument.
TEST(NetGuard, TableStaysBoundedAndAFloodFreesNoOneHeld) {
    NetGuard g;
    int64_t t = 0;
    for (int i = 0; i < NET_GUARD_FAILURES; ++i) g.failed(kGuesser, "dev1", t);
    // Without a hold in place here, the check after the flood would prove nothing.
    ASSERT_FALSE(g.mayChallenge(kGuesser, "dev1", t));
    // Many addresses, one failure each, the held one's failure the oldest.
    for (uint32_t ip = 1; ip <= 3 * NET_GUARD_TABLE_CAP; ++ip) {
        g.failed(0x0A000000 + ip, "dev1", t);
        EXPECT_LE(g.size(), NET_GUARD_TABLE_CAP);
    }
    EXPECT_FALSE(g.mayChallenge(kGuesser, "dev1", t));
    // The hold ends at exactly its length, not one second later.
    EXPECT_TRUE(g.mayChallenge(kGuesser, "dev1", t + NET_GUARD_FIRST_HOLD_S));
    // Entries long quiet make room before anyone recent is pushed out.
    t += NET_GUARD_FORGET_S;
    // By now the guesser's hold is over and every flood entry is NET_GUARD_FORGET_S old, so this
    // failure leaves only its own entry.
    g.failed(kReader, "dev1", t);
    EXPECT_EQ(g.size(), 1u);
}

}  // namespace
