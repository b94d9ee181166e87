// A receiver of the link's events for the configuration-link targets: takes
// what the frame thread tells and checks it.
#pragma once

#include <string>

#include "cfgLinkEvents.h"
#include "cfgReplyWait.h"
#include "fuzzTarget.h"

// The port the targets' bytes come from.
constexpr const char* FUZZ_PORT = "COM3";

class FuzzLinkEvents : public CfgLinkEvents {
  public:
    int deliveries = 0;
    DeviceInfo last;

    void deviceInfo(const DeviceInfo& info) override {
        FUZZ_CHECK(info.version != 0 && info.version <= 255);
        FUZZ_CHECK(info.payloadLength > uint32_t(CFG_INFO_KIND_AT));
        FUZZ_CHECK(info.payloadLength <= uint32_t(CFG_INFO_STORE));
        FUZZ_CHECK(info.kind == info.payload[CFG_INFO_KIND_AT]);
        FUZZ_CHECK(info.portName == FUZZ_PORT);
        FUZZ_CHECK(cfgReplyTicksLeft() == 0);
        last = info;
        ++deliveries;
    }
    void setAcknowledged() override { FUZZ_CHECK(cfgReplyTicksLeft() == 0); }
    void readerTooOld() override {}
    // Only a tick tells it, and no target ticks.
    void noAnswer() override { FUZZ_CHECK(false); }
};
