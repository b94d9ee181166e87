// One running link of the test tools, whichever front end drives it (the
// control page, harlowen-cli): the table around Start and Stop, the
// one-second tick, the call that repeats until it is ended, and the short
// message. It reaches the link through pageLink().
#pragma once

#include <cstdint>
#include <string>

#include "pageRules.h"

struct TestSession {
    bool running = false;
    bool callActive = false;
    int32_t callSubstation = 0;
    uint32_t callTag = 0;
    int32_t lightMode = 255;
};

// The link has opened: running, no call, an empty table.
void testSessionStart(TestSession& s);
// Closes the link, then freezes the table as it stands. A call under way is
// left on the reader: no stop code.
void testSessionStop(TestSession& s);
// Calls r's tag each tick from now on; a call under way is ended first.
void testSessionCall(TestSession& s, const CallRequest& r);
// Ends the call under way, if any.
void testSessionEndCall(TestSession& s);
// The text in the wire's code page; what is beyond the page's limit is cut.
void testSessionSms(const SmsRequest& r, std::string text);
// Once a second: table ageing, link timing, then the call repeat.
void testSessionTick(const TestSession& s);
