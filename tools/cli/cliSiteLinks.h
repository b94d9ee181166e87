// The links of a running site as its run drives them: every reader of the
// site on one listening port, each logging in with its own name and
// password, all they tell handed to the site monitor.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "netDiag.h"
#include "pageRules.h"

class SiteMonitor;
struct Site;

class CliSiteLinks {
  public:
    virtual ~CliSiteLinks() = default;
    // Each false when that reader is not logged in (nothing is sent).
    virtual bool alarm(const std::string& reader, int substation, uint32_t tagId, int lightMode,
                       int alertLength) = 0;
    virtual bool sms(const std::string& reader, const SmsRequest& s,
                     const std::string& wireText) = 0;
    // The one-second housekeeping of every link (time-outs, the system's
    // drop count).
    virtual void tick() = 0;
    // The receive buffer the port's socket asked for and was granted; false
    // where the platform cannot tell.
    virtual bool recvBuffer(int* asked, int* granted) const = 0;
    // Ends every link: the receive thread has ended when this returns.
    virtual void close() = 0;
};

// Opens the site's port; *result is NET_OPEN_OK or why not (netLink.h).
// passwords (device name to password, UTF-8) are kept by the links alone.
// With diag, every frame of every reader (and the strangers') also goes to
// it, and with traces the links' trace texts: the trace and the capture.
std::unique_ptr<CliSiteLinks> cliSiteLinksOpen(uint16_t port, const Site& site,
                                               const std::map<std::string, std::string>& passwords,
                                               SiteMonitor& monitor, NetDiagObserver* diag,
                                               bool traces, int* result);
