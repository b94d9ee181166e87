// Where a link hands on what the reader reports: observers added at run time
// by whoever owns the tag registry (the page, harlowen-cli, a site, tests).
// The link never writes the store itself; with no observer, reports are dropped.
#pragma once

#include <cstdint>

// One of a link's report observers. Receive thread, link lock held.
class NetReportObserver {
  public:
    virtual ~NetReportObserver() = default;
    // One wanted tag report; extra holds extraLen bytes (0..7).
    virtual void tagReport(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                           const uint8_t* extra, int extraLen) = 0;
    // The reader logged in again over a live link: the table starts anew.
    virtual void tableReset() {}
};

// The sink of the install-style wrapper (netDefaultLink.h); a null member
// drops that kind.
struct NetReportSink {
    void (*tagReport)(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                      const uint8_t* extra, int extraLen);
    void (*tableReset)();
};
