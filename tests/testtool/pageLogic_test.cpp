/*
 * Drives the control page's logic through start, stop, calls, short messages, ticks and the status
 * line, with fake controls and a recording link in place of a window and a network. A test writes
 * texts and check marks into FakeControls, calls a page function, then compares the messages, the
 * enabled controls and the ordered log of link and view calls, so a change in call order fails.
 * ListenPage and DialPage share the PageTest fixture and differ in the role they pass to init().
 * Registry, link state, login settings and log are process-wide, which is why init() resets them
 * first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loginSettings.h"
#include "netDefaultLink.h"
#include "netDiag.h"
#include "netLinkState.h"
#include "netMessages.h"
#include "pageFakes.h"
#include "pageLogic.h"
#include "pageRefusals.h"
#include "resourceIds.h"
#include "tagRegistry.h"

namespace {

using Log = std::vector<std::string>;

// Enabled while running without a call, and locked during a call so its target and mode cannot
// change under the repeats. The call button is not among them, because it must stay usable to end
// the call.
const int kCallInputs[] = {IDC_CALL_SUBSTATION, IDC_CALL_TAG, IDC_GREEN, IDC_RED, IDC_BUZZER};
// These are expected enabled while the page runs and disabled while it is stopped.
const int kSmsBox[] = {IDC_SMS_SUBSTATION, IDC_SMS_TAG,  IDC_SMS_NUMBER,
                       IDC_SMS_TEXT,       IDC_SMS_SEND, IDC_DETAILS};
// What the view is shown for a link without a login and an empty registry.
const char* const kEmptyShow = "show 0 0 0";

class PageTest : public ::testing::Test {
  protected:
    // The order matters: shared state is reset and the recording link installed before
    // pageInitControls() runs, because the page gives the link its report sink without waiting for
    // a start.
    void init(const PageRole& r) {
        role = &r;
        netLinkStateReset();
        fakeLinkInstall();
        tagRegistryInit();
        loginSettingsReset();
        // These results are globals, and a test that stopped early may have left a failure code in
        // them.
        fakeServerOpenResult = 0;
        fakeClientOpenResult = 0;
        c.controls[IDC_CALL].text = "呼叫";  // template texts
        c.controls[IDC_START].text = "开始";
        pageInitControls(s, c, r);
        // Drops whatever initialisation recorded, so a test's log begins with its own first
        // action.
        linkLog().clear();
    }
    void startStop() { pageStartStop(s, c, *role); }
    // Reads and empties the log in one step; each comparison therefore covers just the calls made
    // since the previous one.
    Log takeLog() {
        Log l = linkLog();
        linkLog().clear();
        return l;
    }
    bool enabled(int id) { return c.controls[id].enabled; }
    // Running with no call: the state table's middle row.
    void expectRunningNoCall() {
        EXPECT_TRUE(s.running);
        EXPECT_FALSE(s.callActive);
        for (int id : kCallInputs) EXPECT_TRUE(enabled(id)) << id;
        for (int id : kSmsBox) EXPECT_TRUE(enabled(id)) << id;
        EXPECT_TRUE(enabled(IDC_CALL));
        EXPECT_EQ(c.controls[IDC_START].text, "停止");
        // Running replaces the template text of the call button, and stopping later keeps this
        // label.
        EXPECT_EQ(c.controls[IDC_CALL].text, "启动");
        EXPECT_TRUE(c.timerOn);
    }
    // The caller passes the inputs of its role that must be editable again. The call button's
    // label is not checked here, since it differs between a page never started and one that was
    // stopped.
    void expectStopped(const std::vector<int>& linkInputs) {
        EXPECT_FALSE(s.running);
        for (int id : kCallInputs) EXPECT_FALSE(enabled(id)) << id;
        for (int id : kSmsBox) EXPECT_FALSE(enabled(id)) << id;
        EXPECT_FALSE(enabled(IDC_CALL));
        for (int id : linkInputs) EXPECT_TRUE(enabled(id)) << id;
        EXPECT_EQ(c.controls[IDC_START].text, "开始");
        EXPECT_FALSE(c.timerOn);
    }

    FakeControls c;
    PageState s;
    // Points at one of the page's role objects; null until init() has run.
    const PageRole* role = nullptr;
};

// Editable while stopped and locked while running, so the boxes keep showing what the open link
// was started with.
const std::vector<int> kListenInputs = {IDC_LISTEN_PORT, IDC_DEVICE_NAME, IDC_DEVICE_PASSWORD};

class ListenPage : public PageTest {
  protected:
    void SetUp() override { init(pageRoleListen); }
    // Discards the log of the opening, so the tests that use it compare what comes after a start.
    void startRunning() {
        startStop();
        ASSERT_TRUE(s.running);
        takeLog();
    }
};

TEST_F(ListenPage, AfterInitialisation) {
    EXPECT_EQ(c.controls[IDC_LISTEN_PORT].text, "8800");
    EXPECT_EQ(c.controls[IDC_DEVICE_NAME].text, "dev001");
    EXPECT_EQ(c.controls[IDC_DEVICE_PASSWORD].text, "602417");
    EXPECT_TRUE(c.controls[IDC_GREEN].checked);
    EXPECT_FALSE(c.controls[IDC_RED].checked);
    EXPECT_TRUE(c.controls[IDC_BUZZER].checked);
    // Initialisation leaves the template text alone; the label changes with the first start.
    EXPECT_EQ(c.controls[IDC_CALL].text, "呼叫");
    expectStopped(kListenInputs);
    // No mode chosen yet: 255 lies outside the 0 to 5 that the check boxes can give, and is also
    // the code sent to end a call.
    EXPECT_EQ(s.lightMode, 255);
}

TEST_F(ListenPage, StartRefusalChangesNothing) {
    for (const StartRefusal& k : kStartRefusals) {
        c.messages.clear();
        c.controls[IDC_LISTEN_PORT].text = k.port;
        c.controls[IDC_DEVICE_NAME].text = k.name;
        c.controls[IDC_DEVICE_PASSWORD].text = k.password;
        startStop();
        // Exactly one message per attempt: checking ends at the first failing input, though later
        // ones in the row are bad too.
        EXPECT_EQ(c.messages, std::vector<std::string>{refusalShown(k.told)});
        expectStopped(kListenInputs);
        // An empty log shows that the link was not opened and the view not refreshed.
        EXPECT_TRUE(takeLog().empty()) << k.told.text;
    }
}

TEST_F(ListenPage, StartOpensTheLinkThenRuns) {
    c.controls[IDC_LISTEN_PORT].text = " 65535";
    // Written straight into the fake, past the limit that setText() applies, so the cut from 40 to
    // 31 bytes has to happen when the page reads the box.
    c.controls[IDC_DEVICE_NAME].text = std::string(40, 'n');
    startStop();
    EXPECT_TRUE(c.messages.empty());
    expectRunningNoCall();
    for (int id : kListenInputs) EXPECT_FALSE(enabled(id)) << id;
    // Registry emptied and shown after the opening.
    EXPECT_EQ(takeLog(),
              (Log{"netServerOpen 65535 " + std::string(31, 'n') + " 602417", kEmptyShow}));
}

TEST_F(ListenPage, PortThatDoesNotOpenKeepsThePageStopped) {
    for (const OpenRefusal& k : kOpenRefusals) {
        c.messages.clear();
        fakeServerOpenResult = k.serverOpenResult;
        startStop();
        EXPECT_EQ(c.messages, std::vector<std::string>{refusalShown(k.told)});
        expectStopped(kListenInputs);
        // The opening is tried but no view line follows, so a failed start does not get as far as
        // showing an emptied registry.
        EXPECT_EQ(takeLog(), Log{"netServerOpen 8800 dev001 602417"});
    }
    // A failed attempt must leave nothing behind that blocks the next one.
    fakeServerOpenResult = 0;
    startStop();
    expectRunningNoCall();
}

TEST_F(ListenPage, StopFreezesClosesAndReopensTheInputs) {
    startRunning();
    startStop();
    expectStopped(kListenInputs);
    EXPECT_EQ(c.controls[IDC_CALL].text, "启动");
    // The link is closed before the view is refreshed, so the last picture is that of the closed
    // link.
    EXPECT_EQ(takeLog(), (Log{"netClose", kEmptyShow}));
    // Ageing has to end with the link, or the rows left on screen would go on changing while
    // nothing can report.
    EXPECT_FALSE(tagRegistryCounters().ageingOn);
}

TEST_F(ListenPage, StopShowsTheClosedLinkAndKeepsTheRows) {
    startRunning();
    // Sets the link's state by hand, because the recording link performs no real login.
    netDefaultLinkForTests().netLoggedIn = 1;  // the reader logged in
    tagRegistryUpdate(513, 3, 0, -60, nullptr, 0);
    takeLog();
    startStop();
    // The 1 is the row that survives the stop. The login set above must no longer show.
    EXPECT_EQ(takeLog(), (Log{"netClose", "show 0 1 0"}));
}

TEST_F(ListenPage, TheLinksReportsGoToTheRegistry) {
    // The page has not been started here, so the sink must already be in place after
    // initialisation.
    ASSERT_NE(fakeReportSink, nullptr);
    const uint8_t extra[] = {9};
    fakeReportSink->tagReport(513, 3, 0x20, -60, extra, 1);
    TagRecord r{};
    ASSERT_TRUE(tagRegistryRecord(0, &r));
    EXPECT_EQ(r.tagId, 513u);
    EXPECT_EQ(r.extra[0], 9);
    // The link can also ask for an empty table through the same sink.
    fakeReportSink->tableReset();
    EXPECT_EQ(tagRegistryCounters().count, 0);
}

TEST_F(ListenPage, EditBoxesHoldNoMoreThanIsSent) {
    // Two-byte characters never split at the limit.
    const std::string ni = "\xC4\xE3";
    // The limits were set during initialisation. The text box takes 109 bytes: 108 plus a two-byte
    // character makes 110, so the character is dropped whole and 108 remain. The name box takes
    // 31, and 30 plus 2 loses the character in the same way.
    c.setText(IDC_SMS_TEXT, (std::string(108, 'x') + ni).c_str());
    EXPECT_EQ(c.controls[IDC_SMS_TEXT].text, std::string(108, 'x'));
    c.setText(IDC_DEVICE_NAME, (std::string(30, 'n') + ni).c_str());
    EXPECT_EQ(c.controls[IDC_DEVICE_NAME].text, std::string(30, 'n'));
    c.setText(IDC_DEVICE_PASSWORD, std::string(40, 'p').c_str());
    EXPECT_EQ(c.controls[IDC_DEVICE_PASSWORD].text, std::string(31, 'p'));
}

TEST_F(ListenPage, CallRepeatsEachTickAfterAgeingAndLinkTimingThenStopsWith255) {
    startRunning();
    c.controls[IDC_CALL_TAG].text = "513";
    c.controls[IDC_CALL_SUBSTATION].text = "3";
    c.controls[IDC_RED].checked = true;  // green, red, buzzer: 5
    pageCallButton(s, c);
    EXPECT_TRUE(s.callActive);
    EXPECT_EQ(c.controls[IDC_CALL].text, "停止");
    for (int id : kCallInputs) EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(IDC_CALL));
    // The first command goes out on the button press itself, without waiting for a tick. It
    // carries substation 3, tag 513 and mode 5.
    EXPECT_EQ(takeLog(), Log{"netCmdLabelAlarm 3 513 5 5"});

    pageTick(s);
    pageTick(s);
    // Each tick refreshes the view, runs the link's timing and then repeats the command, in that
    // order.
    EXPECT_EQ(takeLog(), (Log{kEmptyShow, "netTick", "netCmdLabelAlarm 3 513 5 5", kEmptyShow,
                              "netTick", "netCmdLabelAlarm 3 513 5 5"}));

    pageCallButton(s, c);
    EXPECT_FALSE(s.callActive);
    EXPECT_EQ(c.controls[IDC_CALL].text, "启动");
    for (int id : kCallInputs) EXPECT_TRUE(enabled(id)) << id;
    pageTick(s);
    // Ending the call sends code 255 once to the same substation and tag. The tick after it shows
    // and times as usual but repeats nothing.
    EXPECT_EQ(takeLog(), (Log{"netCmdLabelAlarm 3 513 255 1", kEmptyShow, "netTick"}));
}

TEST_F(ListenPage, StopDuringACallSendsNoStopCode) {
    startRunning();
    // Tag numbers are unsigned, so -1 is accepted and goes out as 4294967295. Green and buzzer are
    // still checked from initialisation, which gives mode 1.
    c.controls[IDC_CALL_TAG].text = "-1";
    c.controls[IDC_CALL_SUBSTATION].text = "33";
    pageCallButton(s, c);
    EXPECT_EQ(takeLog(), Log{"netCmdLabelAlarm 33 4294967295 1 5"});
    startStop();
    EXPECT_FALSE(s.callActive);
    EXPECT_EQ(c.controls[IDC_CALL].text, "启动");
    // Stopping the page ends the call by closing the link: no command with 255 may come before
    // netClose.
    EXPECT_EQ(takeLog(), (Log{"netClose", kEmptyShow}));
}

TEST_F(ListenPage, CallRefusalsSendNothingAndKeepTheInputs) {
    startRunning();
    for (const CallRefusal& k : kCallRefusals) {
        c.messages.clear();
        c.controls[IDC_CALL_TAG].text = k.tag;
        c.controls[IDC_CALL_SUBSTATION].text = k.substation;
        c.controls[IDC_GREEN].checked = k.green;
        c.controls[IDC_RED].checked = k.red;
        c.controls[IDC_BUZZER].checked = k.buzzer;
        pageCallButton(s, c);
        EXPECT_EQ(c.messages, std::vector<std::string>{refusalShown(k.told)});
        EXPECT_TRUE(takeLog().empty()) << k.told.text;
        // A refused call must not leave the page half in a call, with its inputs locked or the
        // button reading as stop.
        expectRunningNoCall();
    }
}

TEST_F(ListenPage, ShortMessageRefusalsSendNothing) {
    startRunning();
    // The message text is filled in, so each refusal comes from the tag, the substation or the
    // number.
    c.controls[IDC_SMS_TEXT].text = "text";
    for (const SmsRefusal& k : kSmsRefusals) {
        c.messages.clear();
        c.controls[IDC_SMS_TAG].text = k.tag;
        c.controls[IDC_SMS_SUBSTATION].text = k.substation;
        c.controls[IDC_SMS_NUMBER].text = k.number;
        pageSmsButton(c);
        EXPECT_EQ(c.messages, std::vector<std::string>{refusalShown(k.told)});
        EXPECT_TRUE(takeLog().empty()) << k.told.text;
        expectRunningNoCall();
    }
}

TEST_F(ListenPage, ShortMessageSendsOnceAndChangesNothing) {
    startRunning();
    c.controls[IDC_SMS_TAG].text = "513";
    c.controls[IDC_SMS_SUBSTATION].text = "3";
    c.controls[IDC_SMS_NUMBER].text = "40000";
    // An empty text is no reason to refuse; it is sent as it is.
    pageSmsButton(c);  // empty text
    // Also set past the box's own limit, so the page cuts 150 bytes to 109 when reading. The
    // number 40000 above is the largest one accepted.
    c.controls[IDC_SMS_TEXT].text = std::string(150, 'x');
    pageSmsButton(c);
    EXPECT_EQ(takeLog(), (Log{"netCmdSms 3 513 40000 []",
                              "netCmdSms 3 513 40000 [" + std::string(109, 'x') + "]"}));
    EXPECT_TRUE(c.messages.empty());
    // Sending is a single action: no call starts and no input is locked.
    expectRunningNoCall();
}

TEST_F(ListenPage, TickWithoutACall) {
    startRunning();
    pageTick(s);
    // The view is refreshed before the link's timing runs, with or without a call.
    EXPECT_EQ(takeLog(), (Log{kEmptyShow, "netTick"}));
}

class DialPage : public PageTest {
  protected:
    void SetUp() override { init(pageRoleDial); }
};

TEST_F(DialPage, StartNeverRefusesAndAppliesTheLoginFirst) {
    EXPECT_EQ(c.controls[IDC_READER_ADDRESS].text, "192.168.1.195");
    expectStopped({IDC_READER_ADDRESS});
    // The address is not checked before opening: an empty one is passed on as it is, which leaves
    // nothing after the space in the log line.
    c.controls[IDC_READER_ADDRESS].text = "";
    startStop();
    EXPECT_TRUE(c.messages.empty());
    expectRunningNoCall();
    EXPECT_FALSE(enabled(IDC_READER_ADDRESS));
    // The login settings must reach the link before it opens, so that its first login already uses
    // them.
    EXPECT_EQ(takeLog(), (Log{"netLoginSettingsSet admin 602417", "netClientOpen ", kEmptyShow}));
    startStop();
    expectStopped({IDC_READER_ADDRESS});
    EXPECT_EQ(takeLog(), (Log{"netClose", kEmptyShow}));
}

TEST_F(DialPage, SocketThatDoesNotOpenKeepsThePageStopped) {
    fakeClientOpenResult = 1;
    startStop();
    EXPECT_EQ(c.messages, std::vector<std::string>{"打开网络端口失败 | 提示"});
    expectStopped({IDC_READER_ADDRESS});
    // The settings were handed over before the socket failed; the view line of a successful start
    // is absent.
    EXPECT_EQ(takeLog(), (Log{"netLoginSettingsSet admin 602417", "netClientOpen 192.168.1.195"}));
    fakeClientOpenResult = 0;
    startStop();
    expectRunningNoCall();
}

TEST_F(DialPage, NewLoginSettingsReachTheNextStart) {
    // The page reads 19 bytes of the address, so the text ends after "more" and one blank.
    c.controls[IDC_READER_ADDRESS].text = "127.0.0.1 and more than nineteen";
    // Changed after initialisation and before the start: the page must take the settings at the
    // moment it opens the link.
    loginSettingsSet("operator", "secret");
    startStop();
    EXPECT_EQ(takeLog(), (Log{"netLoginSettingsSet operator secret",
                              "netClientOpen 127.0.0.1 and more ", kEmptyShow}));
}

// The line beside the status box follows the link's diagnostics while it
// runs and is empty while stopped; none of the page's own controls changes for it.
TEST_F(DialPage, LinkStatusLineFollowsTheLoginsUntilStop) {
    EXPECT_EQ(c.controls[IDC_LINK_STATUS].text, "");
    startStop();
    // No login frame has been told yet, and the line already speaks of attempt 1.
    EXPECT_EQ(c.controls[IDC_LINK_STATUS].text, "正在登录 (第 1 次)");
    NetDiagFrame login{};
    login.dir = NetDiagDir::Out;
    login.type = LOGIN_REQ;
    login.verdict = NetVerdict::Sent;
    login.name = "";
    // The first sent request is attempt 1, which the line already showed, so two requests give 2
    // and not 3.
    for (int i = 0; i < 2; ++i) netDiagTellFrame(login);
    pageShowLinkStatus(s, c, *role);
    EXPECT_EQ(c.controls[IDC_LINK_STATUS].text, "正在登录 (第 2 次)");
    NetDiagFrame refused = login;
    refused.dir = NetDiagDir::In;
    refused.type = LOGIN_ACK;
    refused.verdict = NetVerdict::LoginRefused;
    netDiagTellFrame(refused);
    pageShowLinkStatus(s, c, *role);
    EXPECT_EQ(c.controls[IDC_LINK_STATUS].text, "登录被拒绝");
    startStop();
    EXPECT_EQ(c.controls[IDC_LINK_STATUS].text, "");
    // Stopping also takes out the diagnostics sink, so no frame records are taken while the page
    // is stopped.
    EXPECT_FALSE(netDiagOn()) << "a stopped link costs nothing";
    // The next Start forgets the last link's refusal.
    startStop();
    EXPECT_EQ(c.controls[IDC_LINK_STATUS].text, "正在登录 (第 1 次)");
    // Leaves the page stopped, since a sink still installed would carry over into the next tests.
    startStop();
}

TEST_F(ListenPage, LinkStatusLineWaitsForTheReaderThenSaysWhyItWasRefused) {
    startStop();
    EXPECT_EQ(c.controls[IDC_LINK_STATUS].text, "等待读卡器登录");
    NetDiagFrame wrongName{};
    wrongName.dir = NetDiagDir::In;
    wrongName.listening = true;
    wrongName.type = CP_LOGIN_REQ;
    wrongName.verdict = NetVerdict::NameRefused;
    // Differs from the default name dev001. The line gives the reason and leaves out the name
    // received.
    wrongName.name = "dev002";
    netDiagTellFrame(wrongName);
    pageShowLinkStatus(s, c, *role);
    EXPECT_EQ(c.controls[IDC_LINK_STATUS].text, "设备名称不符");
    startStop();
    EXPECT_EQ(c.controls[IDC_LINK_STATUS].text, "");
}

TEST(LoginSettings, EmptyUserNameIsRefused) {
    const PageMessage m = loginSettingsCheck("");
    ASSERT_TRUE(m.refused());
    EXPECT_STREQ(m.text, "用户名不能为空");
    EXPECT_STREQ(m.caption, "提示");
    // Emptiness is the sole ground for refusal: a single blank or a two-byte character passes.
    for (const char* name : {"admin", " ", "\xC4\xE3"})
        EXPECT_FALSE(loginSettingsCheck(name).refused()) << name;
}

TEST(LoginSettings, ClippedToSixteenBytesOnWholeCharacters) {
    EXPECT_EQ(clipGbk("admin", 16), "admin");
    EXPECT_EQ(clipGbk(std::string(20, 'a'), 16), std::string(16, 'a'));
    // Fifteen ASCII bytes then a two-byte character: the character goes whole.
    const std::string twoByte = "\xC4\xE3";
    EXPECT_EQ(clipGbk(std::string(15, 'a') + twoByte, 16), std::string(15, 'a'));
    // Here the character fits exactly, 14 plus 2 making 16, and just the trailing letter is lost.
    EXPECT_EQ(clipGbk(std::string(14, 'a') + twoByte + "b", 16), std::string(14, 'a') + twoByte);
    loginSettingsSet(std::string(20, 'n'), std::string(17, 'p'));
    EXPECT_EQ(loginSettingsName(), std::string(16, 'n'));
    EXPECT_EQ(loginSettingsPassword(), std::string(16, 'p'));
    // These tests have no fixture to restore the defaults, and the settings are shared by the
    // whole process.
    loginSettingsReset();
}

}  // namespace
