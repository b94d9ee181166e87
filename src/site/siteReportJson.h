// The verdict of a site's run as JSON for scripts: the same decisions the
// HTML report shows, and the page's own data for its plots.
#pragma once

#include <string>

#include "siteReport.h"
#include "siteVerdict.h"

// One JSON object (UTF-8; a byte of a recorded name that is no UTF-8 is
// written as \xNN).
std::string siteVerdictJson(const SiteReport& report, const SiteVerdict& verdict);
