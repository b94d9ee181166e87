// The link operations the test session and the page use, as a value: the
// programs use the real link, the tests install a recorder.
#pragma once

#include <cstdint>

struct NetReportSink;

struct PageLink {
    int (*serverOpen)(uint16_t port, const char* devName, const char* devPassword);
    int (*clientOpen)(const char* readerIp);
    void (*loginSettingsSet)(const char* name, const char* password);
    void (*close)();
    void (*tick)();
    void (*labelAlarm)(int substation, uint32_t tagId, int lightMode, int alertLength);
    void (*sms)(int substation, uint32_t tagId, int msgNo, const char* text);
    // 1 while the reader is logged in, for the status line.
    int (*loggedIn)();
    // Where the link hands its tag reports and table resets.
    void (*reportTo)(const NetReportSink* sink);
};

// nullptr: the real link (the start value).
void pageLinkInstall(const PageLink* link);
const PageLink& pageLink();
