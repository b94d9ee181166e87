/*
 * Passes what the reader reports to the installed sink, through one atomic pointer that is never
 * null.
 */
#include "netReports.h"

#include <atomic>

namespace {

const NetReportSink kDrop = {nullptr, nullptr};
// Installed on the user-interface thread, read on the receive thread.
std::atomic<const NetReportSink*> installed{&kDrop};

}  // namespace

void netReportSinkInstall(const NetReportSink* sink) { installed = sink ? sink : &kDrop; }

void netReportTag(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                  const uint8_t* extra, int extraLen) {
    // Loaded once, so the null test and the call use the same sink even if another is installed in
    // between.
    const NetReportSink* s = installed.load();
    if (s->tagReport) s->tagReport(tagId, substation, state, rssi, extra, extraLen);
}

void netReportTableReset() {
    const NetReportSink* s = installed.load();
    if (s->tableReset) s->tableReset();
}
