// The acceptance report as one HTML page that opens offline: its plot library
// and data are inside it, nothing is fetched. Texts are Chinese; every
// recorded text is escaped.
#pragma once

#include <string>

#include "siteReport.h"
#include "siteVerdict.h"

// Text for an HTML element or attribute: & < > " ' as entities; a byte that
// is no UTF-8 as the text \xNN.
std::string siteHtmlEscaped(const std::string& text);
// JSON placed inside a <script> element: < > & as \u escapes, which JSON
// reads back the same and which no "</script>" in a name can get past.
std::string siteScriptJson(const std::string& json);
// Script source placed inside a <script> element, with "</script" and "<!--"
// written so they end nothing.
std::string siteScriptSafe(const std::string& source);

// The page: the site's verdict and each criterion's, the expected tags, the
// names heard that are not in the site, the addresses slowed down, and per
// reader its link's timeline, tags heard a minute, RSSI histogram, drops by
// reason and substation states. plotLibrary is the plot library's source
// (d3, version 3), inlined. verdictJson is what siteVerdictJson gave, kept in
// the page as well.
std::string siteReportHtml(const SiteReport& report, const SiteVerdict& verdict,
                           const std::string& verdictJson, const std::string& plotLibrary);
