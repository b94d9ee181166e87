// The names the test tools have always used, each a thin wrapper over one
// default link: the two GUI tools, harlowen-cli listen|dial and the tests
// that drive one reader. Everything else takes a NetLink (netLink.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "netAnswers.h"
#include "netDiag.h"
#include "netReports.h"
#include "netTypes.h"

class NetLink;
struct NetRole;

int netServerOpen(uint16_t port, const char* devName, const char* devPassword);
int netClientOpen(const char* readerIp);
void netLoginSettingsSet(const char* loginName, const char* loginPassword);
void netClose();
void netTick();
int netLoggedIn();
uint8_t netSubstationState(int substation);
void netCmdLabelAlarm(int substation, uint32_t tagId, int lightMode, int alertLength);
void netCmdSms(int substation, uint32_t tagId, int msgNo, const char* text);
void netCmdLogin();
// The role of the open link; nullptr before the first open.
const NetRole* netRole();
// The reader's address and port, packed (netAddrPack).
uint64_t netDefaultPeer();

// Replace the one sink or observer of its kind that these wrappers keep
// (nullptr: none); observers added below are kept. Each must outlive its
// installation and every link open meanwhile.
void netReportSinkInstall(const NetReportSink* sink);
void netAnswerObserverInstall(NetAnswerObserver* observer);
void netDiagInstall(const NetDiagSink* sink);
// The sink installed by netDiagInstall now (nullptr: none).
const NetDiagSink* netDiagInstalled();

// Observers of their own: adding one never undoes another, and remove
// returns once no thread is still telling it. traces: takes trace texts too.
void netDiagObserverAdd(NetDiagObserver* o, bool traces);
void netDiagObserverRemove(NetDiagObserver* o);
void netAnswerObserverAdd(NetAnswerObserver* o);
void netAnswerObserverRemove(NetAnswerObserver* o);

// True while any diagnostics observer takes frames / trace texts.
bool netDiagOn();
bool netDiagTraceOn();
// Tell the default link's diagnostics observers (tests and the link side).
void netDiagTellFrame(const NetDiagFrame& f);
void netSendDump(const uint8_t* frame, size_t len, size_t hideFrom = 0, size_t hideLen = 0);

// Tests and fuzzing: send and tick hooks, a datagram fed straight to the
// receive path, the state at program start (no receive thread may run).
void netSendSetHook(NetSendHook hook);
void netTickSetHook(NetTickHook hook);
void netRecvHandle(const uint8_t* buf, size_t n, NetAddr from);
void netLinkStateReset();

// The default link itself, for tests that look at its fields.
NetLink& netDefaultLinkForTests();
