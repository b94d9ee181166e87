#include "pageLink.h"

#include <atomic>

#include "netDial.h"
#include "netListen.h"
#include "netReports.h"

namespace {

NetAddr peer() { return netAddrUnpack(netDefaultPeer()); }

const PageLink kNetLink = {
    netServerOpen,
    netClientOpen,
    netLoginSettingsSet,
    netClose,
    netTick,
    netCmdLabelAlarm,
    netCmdSms,
    netLoggedIn,
    netReportSinkInstall,
    netSubstationState,
    peer,
    netDiagObserverAdd,
    netDiagObserverRemove,
    netAnswerObserverAdd,
    netAnswerObserverRemove,
};
std::atomic<const PageLink*> installed{&kNetLink};

}  // namespace

void pageLinkInstall(const PageLink* link) { installed = link ? link : &kNetLink; }
const PageLink& pageLink() { return *installed.load(); }
const PageLink& pageLinkReal() { return kNetLink; }
