// A window side for the configuration-link targets: takes what the frame
// thread hands over and checks it.
#pragma once

#include <cstring>

#include "cfgWindowSide.h"
#include "fuzzTarget.h"

// Counts the device infos handed over and keeps the last, once its version, length and kind have
// passed. A message must be one of two texts under the hint caption. The port index is 2
// throughout, and each delivered info must carry it.
class FuzzWindowSide : public CfgWindowSide {
  public:
    int deliveries = 0;
    DeviceInfo last;

    void showMessage(const char* text, const char* caption) override {
        FUZZ_CHECK(std::strcmp(text, CFG_TEXT_SET_OK) == 0 ||
                   std::strcmp(text, CFG_TEXT_OLD_READER) == 0);
        FUZZ_CHECK(std::strcmp(caption, CFG_CAPTION_HINT) == 0);
    }
    void pressPortButton() override {}
    int32_t currentPortIndex() override { return 2; }
    void deliverDeviceInfo(const DeviceInfo& info) override {
        FUZZ_CHECK(info.version != 0 && info.version <= 255);
        FUZZ_CHECK(info.payloadLength > uint32_t(CFG_INFO_KIND_AT));
        FUZZ_CHECK(info.payloadLength <= uint32_t(CFG_INFO_STORE));
        // The length check above ensures that the payload reaches this byte.
        FUZZ_CHECK(info.kind == info.payload[CFG_INFO_KIND_AT]);
        FUZZ_CHECK(info.portIndex == 2);
        last = info;
        ++deliveries;
    }
};
