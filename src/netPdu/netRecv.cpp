#include "netRecv.h"

#include <chrono>
#include <thread>

#include "dbgTrace.h"
#include "netAnswers.h"
#include "netDiagLink.h"
#include "netFrame.h"
#include "netLink.h"
#include "netMessages.h"
#include "netReports.h"
#include "netRole.h"
#include "netSocket.h"

namespace {
// Touched only on the user-interface thread.
std::thread recvThread;
}  // namespace

void netRecvStart() {
    for (auto& s : netLinkState.substationState) s = 2;
    netLinkState.recvRunning = 1;
    recvThread = std::thread(netRecvThread);
}

void netLinkRelease() {
    netLinkState.recvRunning = 0;
    NetSocket s = netLinkState.linkSocket.load();
    if (s != NET_NO_SOCKET) netSocketWake(s);
    // The handle is released only after the thread is gone, so its last
    // receive can never land on a socket that reuses the number.
    if (recvThread.joinable()) recvThread.join();
    if (s != NET_NO_SOCKET) netSocketClose(s);
    netLinkState.linkSocket = NET_NO_SOCKET;
}

void netRecvThread() {
    while (netLinkState.recvRunning.load() == 1) netRecvProcess();
    netLinkState.recvRunning = 0;
}

void netRecvProcess() {
    uint8_t buf[NET_RX_BUF_LEN];
    NetAddr from;
    int n =
        netSocketRecvFrom(netLinkState.linkSocket.load(), buf, sizeof buf, &from, NET_RECV_WAIT_MS);
    if (n == NET_RECV_IDLE) return;
    if (n < 0) {
        dbgTrace("errno = %d\r\n", netSocketLastError());
        if (n == NET_RECV_TOO_LONG) {
            netRecvTooLong(buf, sizeof buf, from);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    netRecvHandle(buf, size_t(n), from);
}

void netRecvHandle(const uint8_t* buf, size_t n, NetAddr from) {
    const NetRole* role = netRole();
    if (!role) return;
    const NetFrameCheck check = netFrameCheck(buf, n, *role->codes);
    const bool diag = netDiagOn();
    const int64_t at = diag ? netDiagNow() : 0;
    if (check != NetFrameCheck::Ok) {
        if (diag) {
            NetLinkLock g(netLinkState.lock);
            netDiagTellIn(buf, n, from, netDiagCheckVerdict(check), at);
        }
        return;
    }
    NetAnswer answer;
    {
        NetLinkLock g(netLinkState.lock);
        NetVerdict verdict = NetVerdict::Accepted;
        if (diag) netDiagHoldSends();
        answer = role->dispatch(from, buf, n, &verdict);
        if (diag) {
            netDiagTellIn(buf, n, from, verdict, at);
            netDiagReleaseSends();
        }
    }
    netAnswerTell(answer);
}

void netRecvTooLong(const uint8_t* buf, size_t n, NetAddr from) {
    if (!netDiagOn()) return;
    const int64_t at = netDiagNow();
    NetLinkLock g(netLinkState.lock);
    netDiagTellIn(buf, n, from, NetVerdict::TooLong, at);
}

NetVerdict netTagReportHandOver(const uint8_t* p, size_t len, size_t layout) {
    if (netLinkState.netLoggedIn.load() != 1) return NetVerdict::NotLoggedIn;
    NetTagReport r;
    // Reports too short for their fields are dropped.
    if (!netTagReportDecode(p, len, layout, &r)) return NetVerdict::ReportTooShort;
    if (r.substation > NET_MAX_SUBSTATION) return NetVerdict::SubstationOver33;
    if (!netTagReportWanted(r)) return NetVerdict::StateDropped;
    netReportTag(r.tagId, r.substation, r.state, r.rssi, r.extra, r.extraLen);
    return NetVerdict::Accepted;
}

void netSubstationStore(const uint8_t* p, size_t len, size_t countOffset) {
    uint8_t states[NET_SUBSTATIONS];
    size_t k = netSubstationListDecode(p, len, countOffset, states);
    for (size_t i = 0; i < k; ++i) netLinkState.substationState[i] = states[i];
}
