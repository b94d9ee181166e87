// harlowen-cli site on a terminal: the site line (readers in, out, never
// seen; names heard that are not in the site) above one row per reader,
// redrawn each second. Every text from outside (a label, a device name, a
// name off the wire) is escaped so it never reaches the terminal as an order.
#pragma once

#include <string>

#include "siteMonitor.h"

struct CliSiteViewExtra {
    std::string title;      // the first line
    std::string feed;       // the broker's line; empty without --mqtt
    std::string recording;  // the record's line; empty without --record
    std::string notice;     // what the last command told, below the table
};

// The whole page, starting with the clear-screen sequence. utcOffsetMinutes
// places the times of day.
std::string cliSiteViewText(const SiteView& v, const CliSiteViewExtra& extra, int utcOffsetMinutes);

// What a text takes on a terminal in columns: two for a wide (East Asian)
// character, one for any other.
size_t cliTextColumns(const std::string& utf8);
// text escaped for the terminal, cut to at most columns and padded to them.
std::string cliTerminalCell(const std::string& utf8, size_t columns);
