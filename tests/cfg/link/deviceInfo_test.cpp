// The device-information payload as a reader builds it and as the link reads
// it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "deviceInfo.h"

#ifdef HARLOWEN_PROPERTIES
#include <rapidcheck/gtest.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// The payload is a fixed prefix of 16 text bytes and one kind byte, with the record behind it, so
// the record starts at offset 17 whatever the text's length.
TEST(DeviceInfoPayload, VersionTextIsCutOrPaddedTo16BytesThenKindThenRecord) {
    const Bytes record{0xA1, 0x00, 0xB2};
    // Four characters and twelve zeros fill the text field, 3 lands at offset 16 and the record
    // follows, 20 bytes in all. The zero inside the record must survive, since the record is
    // binary and not text.
    EXPECT_EQ(cfgEncodeDeviceInfo("V2.1", 3, record),
              (Bytes{'V', '2', '.', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0xA1, 0x00, 0xB2}));
    // The text is 21 characters long, so its last five are dropped and no terminator is kept. With
    // an empty record the size is 16 + 1 = 17.
    const Bytes cut = cfgEncodeDeviceInfo("SIM-485 V2.1 build 77", 1, {});
    EXPECT_EQ(std::string(cut.begin(), cut.begin() + 16), "SIM-485 V2.1 bui");
    EXPECT_EQ(cut.size(), 17u);
    EXPECT_EQ(cut[16], 1);
}

// Kind 9 and the 0x77 are marks: a decoder that wrote before it had checked everything would
// replace them with 2 and with the '1' of "V2.1".
TEST(DeviceInfoPayload, RepliesTheToolTakesNothingFromLeaveTheInfoAlone) {
    DeviceInfo info;
    info.kind = 9;
    info.payload[3] = 0x77;
    const Bytes payload = cfgEncodeDeviceInfo("V2.1", 2, Bytes(93, 5));
    EXPECT_FALSE(cfgDecodeDeviceInfo(0, payload.data(), payload.size(), info)) << "reader too old";
    // The kind byte sits at offset 16, so 17 bytes is the shortest payload that can be taken.
    EXPECT_FALSE(cfgDecodeDeviceInfo(2, payload.data(), 16, info)) << "no kind byte";
    EXPECT_FALSE(cfgDecodeDeviceInfo(2, nullptr, payload.size(), info));
    EXPECT_EQ(info.kind, 9u);
    EXPECT_EQ(info.payload[3], 0x77);
    EXPECT_EQ(info.payloadLength, 0u);
}

#ifdef HARLOWEN_PROPERTIES
// What a reader encodes, the link reads back: its kind, the frame's version
// and the payload's bytes as far as the store goes, whatever an earlier
// reply left behind them.
RC_GTEST_PROP(DeviceInfoPayload, DecodeReadsBackWhatWasEncoded,
              (const std::string& text, uint8_t kind)) {
    // The upper bound is exclusive, giving versions 1 to 254. Version 0 must stay out, as the
    // decoder refuses it.
    const uint8_t version = *rc::gen::inRange<uint8_t>(1, 255);
    // Records from none to longer than the store holds.
    const size_t size = *rc::gen::inRange<size_t>(0, 2 * CFG_INFO_STORE);
    const Bytes record = *rc::gen::container<Bytes>(size, rc::gen::arbitrary<uint8_t>());
    DeviceInfo info;
    // Random bytes play the earlier reply, and the copy taken next shows later which of them were
    // left untouched.
    for (uint8_t& b : info.payload) b = *rc::gen::arbitrary<uint8_t>();
    const DeviceInfo before = info;
    const Bytes payload = cfgEncodeDeviceInfo(text, kind, record);
    RC_ASSERT(payload.size() == CFG_PAYLOAD_RECORD_AT + record.size());
    RC_ASSERT(cfgDecodeDeviceInfo(version, payload.data(), payload.size(), info));

    RC_ASSERT(info.kind == kind);
    RC_ASSERT(info.version == version);
    const size_t kept = std::min(payload.size(), size_t(CFG_INFO_STORE));
    RC_ASSERT(info.payloadLength == kept);
    RC_ASSERT(std::memcmp(info.payload, payload.data(), kept) == 0);
    // Decoding does not clear the rest of the store, so a reader of the payload must stop at
    // payloadLength.
    RC_ASSERT(std::memcmp(info.payload + kept, before.payload + kept, CFG_INFO_STORE - kept) == 0);
    const size_t shown = std::min(text.size(), CFG_VERSION_TEXT);
    RC_ASSERT(std::memcmp(info.payload, text.data(), shown) == 0);
    for (size_t i = shown; i < CFG_VERSION_TEXT; ++i) RC_ASSERT(info.payload[i] == 0);
    // The subtraction cannot wrap: an encoded payload has at least 17 bytes and the store is
    // larger than that.
    RC_ASSERT(Bytes(info.payload + CFG_PAYLOAD_RECORD_AT, info.payload + kept) ==
              Bytes(record.begin(), record.begin() + long(kept - CFG_PAYLOAD_RECORD_AT)));
}
#endif

}  // namespace
