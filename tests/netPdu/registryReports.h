// The link's reports go to the real registry, as the programs install them.
#pragma once

#include "netReports.h"
#include "tagRegistry.h"

inline void reportsToRegistry() {
    static const NetReportSink toRegistry = {tagRegistryUpdate, tagRegistryReset};
    netReportSinkInstall(&toRegistry);
}
