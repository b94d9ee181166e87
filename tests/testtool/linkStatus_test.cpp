// The line that says what the link is doing, from the datagrams the
// diagnostics tell: each case a run of frames and the line it leaves.
#include "linkStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netDefaultLink.h"
#include "netMessages.h"

namespace {

// 2026-12-16 12:00:01.500 UTC.
constexpr int64_t kLoginUs = 1797422401'500000;

NetDiagFrame frame(bool listening, NetVerdict v, uint8_t type) {
    NetDiagFrame f{};
    f.timeUs = v == NetVerdict::LoginAccepted ? kLoginUs : 1;
    f.dir = v == NetVerdict::Sent ? NetDiagDir::Out : NetDiagDir::In;
    f.listening = listening;
    f.type = type;
    f.verdict = v;
    f.name = "";
    return f;
}

NetDiagFrame dial(NetVerdict v, uint8_t type = LOGIN_ACK) { return frame(false, v, type); }
NetDiagFrame listen(NetVerdict v, uint8_t type = CP_LOGIN_REQ) { return frame(true, v, type); }
const NetDiagFrame kLogin = dial(NetVerdict::Sent, LOGIN_REQ);

struct Case {
    const char* name;
    bool listening;
    std::vector<NetDiagFrame> frames;
    int loggedIn;
    const char* line;
};

TEST(LinkStatus, LineAfterEachRunOfFrames) {
    const NetDiagFrame heartBeat = dial(NetVerdict::Sent, HEART_BEAT_REQ);
    const Case cases[] = {
        {"dial opened", false, {}, 0, "正在登录 (第 1 次)"},
        {"first login", false, {kLogin}, 0, "正在登录 (第 1 次)"},
        {"third login", false, {kLogin, kLogin, kLogin}, 0, "正在登录 (第 3 次)"},
        {"fourth login unheard", false, {kLogin, kLogin, kLogin, kLogin}, 0, "无应答"},
        {"refused", false, {kLogin, dial(NetVerdict::LoginRefused)}, 0, "登录被拒绝"},
        {"refused each time",
         false,
         {kLogin, dial(NetVerdict::LoginRefused), kLogin, dial(NetVerdict::LoginRefused), kLogin,
          dial(NetVerdict::LoginRefused), kLogin, dial(NetVerdict::LoginRefused), kLogin},
         0,
         "登录被拒绝"},
        {"refused, then silent",
         false,
         {kLogin, dial(NetVerdict::LoginRefused), kLogin, kLogin, kLogin, kLogin},
         0,
         "无应答"},
        {"heard, not yet answered",
         false,
         {kLogin, kLogin, kLogin, kLogin, dial(NetVerdict::NotLoggedIn, TAG_REPORT)},
         0,
         "正在登录 (第 4 次)"},
        {"a stranger is not the reader",
         false,
         {kLogin, kLogin, kLogin, kLogin, dial(NetVerdict::NotFromReader)},
         0,
         "无应答"},
        {"dial accepted", false, {kLogin, dial(NetVerdict::LoginAccepted)}, 1, "已连接 12:00:01"},
        {"link lost, logging in again",
         false,
         {kLogin, dial(NetVerdict::LoginRefused), kLogin, dial(NetVerdict::LoginAccepted),
          heartBeat, kLogin, kLogin},
         0,
         "正在登录 (第 2 次)"},
        {"listen opened", true, {}, 0, "等待读卡器登录"},
        {"wrong name", true, {listen(NetVerdict::NameRefused)}, 0, "设备名称不符"},
        {"wrong password",
         true,
         {listen(NetVerdict::NameRefused), listen(NetVerdict::Accepted),
          listen(NetVerdict::AnswerWrongDigest, CP_AUTH_ACK)},
         0,
         "设备密码不符"},
        {"listen accepted",
         true,
         {listen(NetVerdict::LoginAccepted, CP_AUTH_ACK)},
         1,
         "已连接 12:00:01"},
        {"listen lost",
         true,
         {listen(NetVerdict::NameRefused), listen(NetVerdict::LoginAccepted, CP_AUTH_ACK)},
         0,
         "等待读卡器登录"},
        {"logged in before any frame was seen", true, {}, 1, "已连接"},
    };
    for (const Case& c : cases) {
        LinkStatusFacts f;
        for (const NetDiagFrame& d : c.frames) linkStatusTake(f, d);
        EXPECT_EQ(linkStatusText(true, c.listening, c.loggedIn, f, 0), c.line) << c.name;
        EXPECT_EQ(linkStatusText(false, c.listening, c.loggedIn, f, 0), "") << c.name;
    }
}

TEST(LinkStatus, LoginTimeIsLocal) {
    LinkStatusFacts f;
    linkStatusTake(f, dial(NetVerdict::LoginAccepted));
    EXPECT_EQ(linkStatusText(true, false, 1, f, 8 * 60), "已连接 20:00:01");
    EXPECT_EQ(linkStatusText(true, false, 1, f, -90), "已连接 10:30:01");
}

// The watch is an observer of the link only while the link is open, beside
// the installed sink, which is told every frame as well.
std::vector<NetVerdict> passedOn;
const NetDiagSink kEarlier = {[](const NetDiagFrame& f) { passedOn.push_back(f.verdict); },
                              nullptr};

TEST(LinkStatus, WatchListensOnlyWhileOpenAndPassesEveryFrameOn) {
    passedOn.clear();
    netDiagInstall(&kEarlier);
    LinkStatusWatch& w = linkStatusWatch();
    w.start();
    netDiagTellFrame(kLogin);
    netDiagTellFrame(kLogin);
    EXPECT_EQ(w.facts().loginsSent, 2);
    EXPECT_EQ(passedOn.size(), 2u);
    w.keep();  // still in place: nothing doubled
    netDiagTellFrame(dial(NetVerdict::LoginAccepted));
    EXPECT_EQ(w.facts().loggedInUs, kLoginUs);
    EXPECT_EQ(passedOn.size(), 3u);
    w.stop();
    EXPECT_EQ(netDiagInstalled(), &kEarlier);
    netDiagInstall(nullptr);
    w.start();
    EXPECT_EQ(w.facts().loginsSent, 0) << "a new open forgets the last link";
    w.stop();
    EXPECT_FALSE(netDiagOn());
}

// A sink installed while the watch runs (the diagnostics window opened while
// the link runs) leaves it told once; stopped, the watch is told nothing.
const NetDiagSink* below = nullptr;
int overTold = 0;
const NetDiagSink kOver = {[](const NetDiagFrame& f) {
                               ++overTold;
                               if (below && below->frame) below->frame(f);
                           },
                           nullptr};

TEST(LinkStatus, WatchBelowAnotherSinkIsToldOnceAndNeverTwice) {
    LinkStatusWatch& w = linkStatusWatch();
    w.start();
    below = netDiagInstalled();
    netDiagInstall(&kOver);
    w.keep();  // must not chain itself over the sink that passes on to it
    EXPECT_EQ(netDiagInstalled(), &kOver);
    netDiagTellFrame(kLogin);
    EXPECT_EQ(overTold, 1);
    EXPECT_EQ(w.facts().loginsSent, 1);
    w.stop();
    w.start();
    netDiagTellFrame(kLogin);
    EXPECT_EQ(w.facts().loginsSent, 1);
    // The window closes: the watch is back on top.
    netDiagInstall(below);
    w.stop();
    EXPECT_FALSE(netDiagOn());
    // The window was there first and went: the watch stays told.
    netDiagInstall(&kOver);
    below = nullptr;
    w.start();
    EXPECT_EQ(netDiagInstalled(), &kOver) << "the watch leaves the installed sink alone";
    netDiagInstall(nullptr);
    w.keep();
    netDiagTellFrame(kLogin);
    EXPECT_EQ(w.facts().loginsSent, 1);
    w.stop();
    EXPECT_FALSE(netDiagOn());
}

}  // namespace
