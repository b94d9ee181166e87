// The session the page and harlowen-cli both drive, over the recording link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netDefaultLink.h"
#include "netLinkState.h"
#include "pageFakes.h"
#include "tagRegistry.h"
#include "testSession.h"

namespace {

using Log = std::vector<std::string>;

class Session : public ::testing::Test {
  protected:
    void SetUp() override {
        netLinkStateReset();
        fakeLinkInstall();
        tagRegistryInit();
        testSessionStart(s);
        // Cleared last, so whatever starting the session logs stays out of the lists the tests
        // compare.
        linkLog().clear();
    }
    TestSession s;
};

TEST_F(Session, NewCallEndsTheOneUnderWayAndTheTickRepeatsTheLatest) {
    CallRequest first;
    first.substation = 3;
    first.tagId = 513;
    first.lightMode = 5;
    CallRequest second;
    second.substation = 4;
    second.tagId = 7;
    second.lightMode = 0;
    testSessionCall(s, first);
    testSessionCall(s, second);
    testSessionTick(s);
    testSessionEndCall(s);
    testSessionEndCall(s);  // nothing under way: nothing sent
    testSessionTick(s);
    // The second call first ends the first one (513 with light 255), then starts its own. The tick
    // repeats tag 7, the latest call. After the end, the last tick logs no call at all, and the
    // second end adds no line.
    EXPECT_EQ(linkLog(),
              (Log{"netCmdLabelAlarm 3 513 5 5", "netCmdLabelAlarm 3 513 255 1",
                   "netCmdLabelAlarm 4 7 0 5", "show 0 0 0", "netTick", "netCmdLabelAlarm 4 7 0 5",
                   "netCmdLabelAlarm 4 7 255 1", "show 0 0 0", "netTick"}));
}

// Stopping clears callActive but logs no 255 line before netClose, unlike ending a call. The
// message is sent after the stop, as testSessionSms takes no session.
TEST_F(Session, StopLeavesTheCallOnTheReaderAndShortMessagesAreCutAtTheLimit) {
    CallRequest call;
    call.lightMode = 1;
    testSessionCall(s, call);
    testSessionStop(s);
    EXPECT_FALSE(s.running);
    EXPECT_FALSE(s.callActive);
    SmsRequest sms;
    sms.substation = 1;
    sms.tagId = 2;
    sms.msgNo = 3;
    // Five characters over the limit; the log must show exactly PAGE_SMS_TEXT_MAX of them.
    testSessionSms(sms, std::string(PAGE_SMS_TEXT_MAX + 5, 'x'));
    EXPECT_EQ(linkLog(), (Log{"netCmdLabelAlarm 0 0 1 5", "netClose", "show 0 0 0",
                              "netCmdSms 1 2 3 [" + std::string(PAGE_SMS_TEXT_MAX, 'x') + "]"}));
}

}  // namespace
