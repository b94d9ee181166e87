#include "netRecv.h"

#include <chrono>
#include <thread>

#include "dbgTrace.h"
#include "netDiagLink.h"
#include "netFrame.h"
#include "netMessages.h"
#include "netRole.h"
#include "netSocket.h"

namespace {

void recvOne(NetLink& link) {
    uint8_t buf[NET_RX_BUF_LEN];
    NetAddr from;
    int n = netSocketRecvFrom(link.linkSocket.load(), buf, sizeof buf, &from, NET_RECV_WAIT_MS);
    if (n == NET_RECV_IDLE) return;
    if (n < 0) {
        dbgTrace(&link, "errno = %d\r\n", netSocketLastError());
        if (n == NET_RECV_TOO_LONG) {
            netRecvTooLong(link, buf, sizeof buf, from);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    netRecvHandle(link, buf, size_t(n), from);
}

void recvLoop(NetLink* link) {
    while (link->recvRunning.load() == 1) recvOne(*link);
    link->recvRunning = 0;
}

}  // namespace

void netRecvStart(NetLink& link) {
    for (auto& s : link.substationState) s = 2;
    link.recvRunning = 1;
    link.recvThread = std::thread(recvLoop, &link);
}

void netLinkRelease(NetLink& link) {
    link.recvRunning = 0;
    NetSocket s = link.linkSocket.load();
    if (!link.ownsSocket) {
        link.linkSocket = NET_NO_SOCKET;
        return;
    }
    if (s != NET_NO_SOCKET) netSocketWake(s);
    // The handle is released only after the thread is gone, so its last
    // receive can never land on a socket that reuses the number.
    if (link.recvThread.joinable()) link.recvThread.join();
    if (s != NET_NO_SOCKET) netSocketClose(s);
    link.linkSocket = NET_NO_SOCKET;
}

NetVerdict netRecvHandle(NetLink& link, const uint8_t* buf, size_t n, NetAddr from) {
    const NetRole* role = netRole(link);
    if (!role) return NetVerdict::BadType;
    const NetFrameCheck check = netFrameCheck(buf, n, *role->codes, &link);
    const bool diag = netDiagOn(link);
    const int64_t at = diag ? netDiagNow() : 0;
    if (check != NetFrameCheck::Ok) {
        const NetVerdict v = netDiagCheckVerdict(check);
        if (diag) {
            NetLinkLock g(link.lock);
            netDiagTellIn(link, buf, n, from, v, at);
        }
        return v;
    }
    NetAnswer answer;
    NetVerdict verdict = NetVerdict::Accepted;
    {
        NetLinkLock g(link.lock);
        if (diag) netDiagHoldSends();
        answer = role->dispatch(link, from, buf, n, &verdict);
        if (diag) {
            netDiagTellIn(link, buf, n, from, verdict, at);
            netDiagReleaseSends(link);
        }
    }
    if (answer.kind != NetAnswerKind::None)
        link.answers.tell([&answer](NetAnswerObserver& o) { o.answered(answer); });
    return verdict;
}

void netRecvTooLong(NetLink& link, const uint8_t* buf, size_t n, NetAddr from) {
    if (!netDiagOn(link)) return;
    const int64_t at = netDiagNow();
    NetLinkLock g(link.lock);
    netDiagTellIn(link, buf, n, from, NetVerdict::TooLong, at);
}

NetVerdict netTagReportHandOver(NetLink& link, const uint8_t* p, size_t len, size_t layout) {
    if (link.netLoggedIn.load() != 1) return NetVerdict::NotLoggedIn;
    NetTagReport r;
    // Reports too short for their fields are dropped.
    if (!netTagReportDecode(p, len, layout, &r)) return NetVerdict::ReportTooShort;
    if (r.substation > NET_MAX_SUBSTATION) return NetVerdict::SubstationOver33;
    if (!netTagReportWanted(r)) return NetVerdict::StateDropped;
    link.reports.tell([&r](NetReportObserver& o) {
        o.tagReport(r.tagId, r.substation, r.state, r.rssi, r.extra, r.extraLen);
    });
    return NetVerdict::Accepted;
}

void netReportTableReset(NetLink& link) {
    link.reports.tell([](NetReportObserver& o) { o.tableReset(); });
}

void netSubstationStore(NetLink& link, const uint8_t* p, size_t len, size_t countOffset) {
    uint8_t states[NET_SUBSTATIONS];
    size_t k = netSubstationListDecode(p, len, countOffset, states);
    for (size_t i = 0; i < k; ++i) link.substationState[i] = states[i];
}
