// Where the link hands on what the reader reports: a sink installed at run
// time by whoever owns the tag registry (the page, harlowen-cli, tests). The
// link never writes the store itself; with no sink installed, reports are
// dropped.
#pragma once

#include <cstdint>

struct NetReportSink {
    // One wanted tag report; extra holds extraLen bytes (0..7).
    void (*tagReport)(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                      const uint8_t* extra, int extraLen);
    // The reader logged in again over a live link: the table starts anew.
    void (*tableReset)();
};

// The sink told from now on; nullptr drops reports. A null member drops that
// kind. The sink must outlive its installation and every link open meanwhile
// (the receive thread may be telling it until netClose returns).
void netReportSinkInstall(const NetReportSink* sink);

// Receive thread, link lock held: tell the installed sink.
void netReportTag(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                  const uint8_t* extra, int extraLen);
void netReportTableReset();
