// The tag table of each reader of a running site.
#pragma once

#include "siteMonitor.h"

SiteTagTableMaker cliSiteTables();
