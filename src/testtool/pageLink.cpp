/*
 * Keeps the one pointer through which the page and the session reach the link. It starts at the
 * real link's functions and is never null, since installing null puts those back.
 */
#include "pageLink.h"

#include <atomic>

#include "netDial.h"
#include "netListen.h"
#include "netReports.h"

namespace {

const PageLink kNetLink = {
    netServerOpen, netClientOpen, netLoginSettingsSet,  netClose, netTick, netCmdLabelAlarm,
    netCmdSms,     netLoggedIn,   netReportSinkInstall,
};
std::atomic<const PageLink*> installed{&kNetLink};

}  // namespace

void pageLinkInstall(const PageLink* link) { installed = link ? link : &kNetLink; }
const PageLink& pageLink() { return *installed.load(); }
