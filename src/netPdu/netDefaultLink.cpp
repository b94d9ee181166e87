// The one file that names the default link.
#include "netDefaultLink.h"

#include <mutex>

#include "netDiagLink.h"
#include "netDial.h"
#include "netFrame.h"
#include "netListen.h"
#include "netRecv.h"

namespace {

// Built on the first call, so another file's static may use a wrapper before main; the language
// makes that first construction thread-safe.
NetLink& theLink() {
    // Never destroyed: sinks and observers of other statics may outlive main.
    static NetLink* link = new NetLink;
    return *link;
}

// The install-style sinks, each an observer of the default link while set.
class ReportSinkAdapter final : public NetReportObserver {
  public:
    const NetReportSink* sink = nullptr;  // under installLock
    void tagReport(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                   const uint8_t* extra, int extraLen) override {
        // A report sink may leave either callback null, so each is tested at the call.
        if (sink->tagReport) sink->tagReport(tagId, substation, state, rssi, extra, extraLen);
    }
    void tableReset() override {
        if (sink->tableReset) sink->tableReset();
    }
};

class DiagSinkAdapter final : public NetDiagObserver {
  public:
    const NetDiagSink* sink = nullptr;  // under installLock
    // Needs no null test: netDiagInstall adds the adapter to a list only when the sink has the
    // matching callback.
    void frame(const NetDiagFrame& f) override { sink->frame(f); }
    void trace(const char* text) override { sink->trace(text); }
};

// Makes remove, pointer change and add one step for the install functions. The adapters read their
// sink without this lock and rely on that order instead.
std::mutex installLock;
ReportSinkAdapter reportSink;
DiagSinkAdapter diagSink;
// Goes into the link's list itself, with no adapter between; the pointer is kept to know which
// observer to remove at the next install.
NetAnswerObserver* answerObserver = nullptr;

}  // namespace

// The working function has the same name with a NetLink in front; passing theLink() selects that
// overload, so the wrapper does not call itself.
int netServerOpen(uint16_t port, const char* devName, const char* devPassword) {
    return netServerOpen(theLink(), port, devName, devPassword);
}
int netClientOpen(const char* readerIp) { return netClientOpen(theLink(), readerIp); }
void netLoginSettingsSet(const char* loginName, const char* loginPassword) {
    netLoginSettingsSet(theLink(), loginName, loginPassword);
}
void netClose() { netClose(theLink()); }
void netTick() { netTick(theLink()); }
int netLoggedIn() { return netLoggedIn(theLink()); }
uint8_t netSubstationState(int substation) { return netSubstationState(theLink(), substation); }
void netCmdLabelAlarm(int substation, uint32_t tagId, int lightMode, int alertLength) {
    netCmdLabelAlarm(theLink(), substation, tagId, lightMode, alertLength);
}
void netCmdSms(int substation, uint32_t tagId, int msgNo, const char* text) {
    netCmdSms(theLink(), substation, tagId, msgNo, text);
}
void netCmdLogin() { netCmdLogin(theLink()); }
const NetRole* netRole() { return netRole(theLink()); }
uint64_t netDefaultPeer() { return theLink().peerAddr.load(); }

void netReportSinkInstall(const NetReportSink* sink) {
    std::lock_guard<std::mutex> g(installLock);
    // The adapter leaves the list before its sink changes. Since remove waits for threads still
    // telling it, no callback can meet a null or replaced pointer.
    if (reportSink.sink) theLink().reports.remove(&reportSink);
    reportSink.sink = sink;
    if (sink) theLink().reports.add(&reportSink);
}

void netAnswerObserverInstall(NetAnswerObserver* observer) {
    std::lock_guard<std::mutex> g(installLock);
    if (answerObserver) theLink().answers.remove(answerObserver);
    answerObserver = observer;
    if (observer) theLink().answers.add(observer);
}

void netDiagInstall(const NetDiagSink* sink) {
    std::lock_guard<std::mutex> g(installLock);
    NetLink& link = theLink();
    // The old sink's callbacks decided which lists the adapter joined, so they also decide which
    // to leave. A sink with frame set and trace null is in diagFrames alone. This needs the sink's
    // two pointers to stay unchanged while it is installed.
    if (diagSink.sink) {
        if (diagSink.sink->frame) link.diagFrames.remove(&diagSink);
        if (diagSink.sink->trace) link.diagTraces.remove(&diagSink);
    }
    diagSink.sink = sink;
    if (sink && sink->frame) link.diagFrames.add(&diagSink);
    if (sink && sink->trace) link.diagTraces.add(&diagSink);
}

const NetDiagSink* netDiagInstalled() {
    std::lock_guard<std::mutex> g(installLock);
    return diagSink.sink;
}

void netDiagObserverAdd(NetDiagObserver* o, bool traces) {
    theLink().diagFrames.add(o);
    if (traces) theLink().diagTraces.add(o);
}
void netDiagObserverRemove(NetDiagObserver* o) {
    // The traces flag given to netDiagObserverAdd is not remembered, so both lists are asked.
    theLink().diagFrames.remove(o);
    theLink().diagTraces.remove(o);
}
void netAnswerObserverAdd(NetAnswerObserver* o) { theLink().answers.add(o); }
void netAnswerObserverRemove(NetAnswerObserver* o) { theLink().answers.remove(o); }

bool netDiagOn() { return netDiagOn(theLink()); }
bool netDiagTraceOn() { return theLink().tracing(); }
void netDiagTellFrame(const NetDiagFrame& f) { netDiagTellFrame(theLink(), f); }
void netSendDump(const uint8_t* frame, size_t len, size_t hideFrom, size_t hideLen) {
    netSendDump(&theLink(), frame, len, hideFrom, hideLen);
}

void netSendSetHook(NetSendHook hook) { theLink().sendHook = hook; }
void netTickSetHook(NetTickHook hook) { theLink().tickHook = hook; }
void netRecvHandle(const uint8_t* buf, size_t n, NetAddr from) {
    netRecvHandle(theLink(), buf, n, from);
}
void netLinkStateReset() { netLinkReset(theLink()); }

NetLink& netDefaultLinkForTests() { return theLink(); }
