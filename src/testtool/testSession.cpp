#include "testSession.h"

#include "pageLink.h"
#include "tagRegistry.h"

namespace {

// Light-mode code and alert length that end a call, and the length of an alert.
constexpr int kStopCode = 255;
constexpr int kStopLength = 1;
constexpr int kAlertLength = 5;

void alert(const TestSession& s) {
    pageLink().labelAlarm(s.callSubstation, s.callTag, s.lightMode, kAlertLength);
}

}  // namespace

void testSessionStart(TestSession& s) {
    s.running = true;
    s.callActive = false;
    tagRegistryReset();
}

void testSessionStop(TestSession& s) {
    s.running = false;
    s.callActive = false;
    // Closed first, so the redraw of the frozen table shows "未连接".
    pageLink().close();
    tagRegistryFreeze(pageLink().loggedIn());
}

void testSessionCall(TestSession& s, const CallRequest& r) {
    testSessionEndCall(s);
    s.callSubstation = r.substation;
    s.callTag = r.tagId;
    s.lightMode = r.lightMode;
    s.callActive = true;
    alert(s);
}

void testSessionEndCall(TestSession& s) {
    if (!s.callActive) return;
    pageLink().labelAlarm(s.callSubstation, s.callTag, kStopCode, kStopLength);
    s.callActive = false;
}

void testSessionSms(const SmsRequest& r, std::string text) {
    if (text.size() > PAGE_SMS_TEXT_MAX) text.resize(PAGE_SMS_TEXT_MAX);
    pageLink().sms(r.substation, r.tagId, r.msgNo, text.c_str());
}

void testSessionTick(const TestSession& s) {
    tagRegistryAge(pageLink().loggedIn());
    pageLink().tick();
    if (s.callActive) alert(s);
}
