// The link operations the test session, the page and harlowen-cli use, as a
// value: the programs use the real link, the tests install a recorder.
#pragma once

#include <cstdint>

#include "netTypes.h"

struct NetReportSink;
class NetDiagObserver;
class NetAnswerObserver;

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
    // State byte of substation 0..33, for the details and the logs.
    uint8_t (*substationState)(int substation);
    // The reader the link accepted (or dials).
    NetAddr (*peer)();
    // Observers of the link's diagnostics and answers, each on its own.
    void (*diagAdd)(NetDiagObserver* o, bool traces);
    void (*diagRemove)(NetDiagObserver* o);
    void (*answerAdd)(NetAnswerObserver* o);
    void (*answerRemove)(NetAnswerObserver* o);
};

// nullptr: the real link (the start value).
void pageLinkInstall(const PageLink* link);
const PageLink& pageLink();
// The real link's operations, for a recorder that passes some of them on.
const PageLink& pageLinkReal();
