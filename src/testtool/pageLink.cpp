#include "pageLink.h"

#include <atomic>

#include "netDial.h"
#include "netListen.h"

namespace {

const PageLink kNetLink = {
    netServerOpen, netClientOpen,    netLoginSettingsSet, netClose,
    netTick,       netCmdLabelAlarm, netCmdSms,
};
std::atomic<const PageLink*> installed{&kNetLink};

}  // namespace

void pageLinkInstall(const PageLink* link) { installed = link ? link : &kNetLink; }
const PageLink& pageLink() { return *installed.load(); }
