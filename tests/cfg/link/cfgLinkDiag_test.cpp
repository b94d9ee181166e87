// What the configuration link tells its diagnostics sink: each happening of
// the frame step and the event it gives, and the passwords kept out of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cfgCapture.h"
#include "cfgFrame.h"
#include "cfgFrameThread.h"
#include "cfgLinkDiag.h"
#include "cfgRecordLayout.h"
#include "cfgReplyWait.h"
#include "cfgRxBuffer.h"
#include "cfgSend.h"
#include "cfgTestFrames.h"
#include "recordingDiagSink.h"

#ifdef HARLOWEN_PROPERTIES
#include <rapidcheck/gtest.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

Bytes withBadCrc(Bytes f) {
    f[7] ^= 0x40;
    return f;
}

bool holds(const Bytes& b, const std::string& text) {
    return std::search(b.begin(), b.end(), text.begin(), text.end()) != b.end();
}

struct Happening {
    const char* name;
    enum { Awaited, RanOut, NeverArmed } wait;
    Bytes bytes;
    int steps;
    CfgDiagKind kind;
    uint8_t type;
};

TEST(CfgLinkDiag, EachHappeningOfTheFrameStepGivesItsEvent) {
    const Bytes ack = readerFrame(1, CFG_SET_ACK, {7, 8});
    // A record too short to reach the device password: the bytes stay as they came.
    const Bytes info = readerFrame(2, CFG_INFO, infoPayload(1, 20));
    const Happening cases[] = {
        {"acknowledgement awaited", Happening::Awaited, ack, 1, CfgDiagKind::Received, 4},
        {"acknowledgement after the wait ran out", Happening::RanOut, ack, 1,
         CfgDiagKind::LateReply, 4},
        {"information awaited", Happening::Awaited, info, 1, CfgDiagKind::Received, 2},
        {"information never asked for", Happening::NeverArmed, info, 1, CfgDiagKind::LateReply, 2},
        // The reader kind is its payload's 17th byte.
        {"information too short for the reader kind", Happening::Awaited,
         readerFrame(2, CFG_INFO, Bytes(CFG_INFO_KIND_AT)), 1, CfgDiagKind::ShortInfo, 2},
        {"information just long enough", Happening::Awaited,
         readerFrame(2, CFG_INFO, Bytes(CFG_INFO_KIND_AT + 1)), 1, CfgDiagKind::Received, 2},
        {"information of a reader too old", Happening::Awaited, readerFrame(0, CFG_INFO, Bytes(3)),
         1, CfgDiagKind::Received, 2},
        {"a type the tool does not take", Happening::NeverArmed, readerFrame(1, 5, {1}), 1,
         CfgDiagKind::Received, 5},
        // Its payload is no record, whatever it looks like.
        {"a frame inside an acknowledgement", Happening::Awaited,
         readerFrame(
             1, CFG_SET_ACK,
             readerFrame(2, CFG_INFO, cfgEncodeDeviceInfo("V", 1, recordWith(93, "pw", "")))),
         1, CfgDiagKind::Received, 4},
        {"bad crc", Happening::Awaited, withBadCrc(ack), 1, CfgDiagKind::BadCrc, 4},
        {"idle fragment",
         Happening::Awaited,
         {0x51, 0x4B, 0x4E},
         CFG_IDLE_POLLS,
         CfgDiagKind::Dropped,
         0},
        {"wrong magic",
         Happening::Awaited,
         {'Q', 'K', 'R', 'F', 0, 2, 0, 0, 0, 0, 1},
         1,
         CfgDiagKind::Dropped,
         0},
        {"impossible length",
         Happening::Awaited,
         {0x51, 0x4B, 0x4E, 0x52, 0, CFG_INFO, 0, 0, 0xFF, 0xFF},
         1,
         CfgDiagKind::Dropped,
         0},
    };
    for (const Happening& c : cases) {
        SCOPED_TRACE(c.name);
        cfgLinkReset();
        cfgRxNewPort("COM3");
        if (c.wait != Happening::NeverArmed) cfgReplyArm();
        if (c.wait == Happening::RanOut)
            for (int i = 0; i < CFG_REPLY_TICKS; ++i) cfgReplyTick();
        RecordingDiagSink sink;
        cfgRxAppend(c.bytes.data(), int(c.bytes.size()));
        CfgFrameScanState state;
        for (int i = 0; i < c.steps; ++i) cfgFrameStep(state, nullptr);

        EXPECT_EQ(cfgRxFill(), 0);
        const auto seen = sink.seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, c.kind);
        EXPECT_EQ(seen[0].type, c.type);
        EXPECT_EQ(seen[0].port, "COM3");
        EXPECT_EQ(seen[0].bytes, c.bytes);
    }
    cfgLinkReset();
}

TEST(CfgLinkDiag, FragmentDroppedBeforeARequestIsToldAndWithoutASinkNothingIs) {
    cfgLinkReset();
    cfgRxNewPort("/dev/ttyUSB0");
    const Bytes ack = readerFrame(1, CFG_SET_ACK, {});
    const Bytes kept = concat(ack, {0x51, 0x4B});
    {
        RecordingDiagSink sink;
        cfgRxAppend(kept.data(), int(kept.size()));
        cfgRxDropFragment();
        const auto seen = sink.seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, CfgDiagKind::Dropped);
        EXPECT_EQ(seen[0].port, "/dev/ttyUSB0");
        EXPECT_EQ(seen[0].bytes, (Bytes{0x51, 0x4B}));
    }
    // Uninstalled: the same happenings reach no sink, and the link still works.
    RecordingDiagSink later;
    cfgDiagInstall(nullptr);
    cfgRxAppend(kept.data(), int(kept.size()));
    cfgRxDropFragment();
    CfgFrameScanState state;
    EXPECT_EQ(cfgFrameStep(state, nullptr), CfgStep::Dispatched);
    EXPECT_TRUE(later.seen().empty());
    cfgLinkReset();
}

TEST(CfgLinkDiag, PasswordsOfAReceivedRecordAreStarredAndTheFrameStaysWhole) {
    cfgLinkReset();
    const Bytes record = recordWith(CFG_RECORD_WIFI, "dev-secret", "wifi-secret");
    const Bytes frame = readerFrame(2, CFG_INFO, cfgEncodeDeviceInfo("V3", 3, record));
    RecordingDiagSink sink;
    cfgReplyArm();
    // Once handed whole, once thrown away behind a stray byte and cut short.
    cfgRxAppend(frame.data(), int(frame.size()));
    CfgFrameScanState state;
    cfgFrameStep(state, nullptr);
    const Bytes cut = concat({0}, Bytes(frame.begin(), frame.end() - 20));
    cfgRxAppend(cut.data(), int(cut.size()));
    cfgFrameStep(state, nullptr);

    const auto seen = sink.seen();
    ASSERT_EQ(seen.size(), 2u);
    const Bytes& told = seen[0].bytes;
    ASSERT_EQ(told.size(), frame.size());
    EXPECT_TRUE(cfgFrameCrcOk(told.data(), told.size()));
    Bytes expected = frame;
    const size_t at = CFG_HEADER_SIZE + CFG_PAYLOAD_RECORD_AT;
    for (size_t secret : {size_t(REC_DEVICE_PASSWORD), size_t(REC_WIFI_PASSWORD)})
        std::fill_n(expected.begin() + long(at + secret), CFG_TEXT_FIELD, '*');
    expected[6] = told[6];
    expected[7] = told[7];
    EXPECT_EQ(told, expected);
    EXPECT_EQ(seen[1].kind, CfgDiagKind::Dropped);
    for (const Bytes& b : {told, seen[1].bytes}) {
        EXPECT_FALSE(holds(b, "dev-secret"));
        EXPECT_FALSE(holds(b, "wifi-secret"));
    }
    EXPECT_TRUE(holds(seen[1].bytes, std::string(CFG_TEXT_FIELD, '*')));
    cfgLinkReset();
}

// A reply whose first bytes were thrown away: the rest comes without its
// header and is still a record.
TEST(CfgLinkDiag, PasswordsStayHiddenWhenAReplyArrivesInPiecesAfterNoise) {
    const Bytes record = recordWith(CFG_RECORD_WIFI, "dev-secret", "wifi-secret");
    const Bytes reply = readerFrame(2, CFG_INFO, cfgEncodeDeviceInfo("V3", 3, record));
    const size_t recordAt = CFG_HEADER_SIZE + CFG_PAYLOAD_RECORD_AT;
    struct Cut {
        const char* name;
        Bytes noise;
        size_t at;  // where the reply is cut
    };
    const Cut cuts[] = {
        {"a stray byte, cut before the device password", {0x00}, recordAt + 10},
        {"a stray byte, cut inside the device password",
         {0x7E},
         recordAt + REC_DEVICE_PASSWORD + 3},
        {"a stray byte, cut inside the header", {0x51}, 6},
        {"no noise, cut inside the magic", {}, 2},
        {"a header promising nothing, cut after the reply's header",
         {0x51, 0x4B, 0x4E, 0x52, 0, CFG_GET_INFO, 0, 0, 0, 0},
         CFG_HEADER_SIZE},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        cfgLinkReset();
        cfgRxNewPort("COM3");
        RecordingDiagSink sink;
        CfgFrameScanState state;
        const Bytes first = concat(c.noise, Bytes(reply.begin(), reply.begin() + long(c.at)));
        cfgRxAppend(first.data(), int(first.size()));
        for (int i = 0; i < CFG_IDLE_POLLS; ++i) cfgFrameStep(state, nullptr);
        cfgRxAppend(reply.data() + c.at, int(reply.size() - c.at));
        for (int i = 0; i < CFG_IDLE_POLLS; ++i) cfgFrameStep(state, nullptr);
        cfgRxDropFragment();

        Bytes told;
        for (const SeenDiag& e : sink.seen()) told = concat(told, e.bytes);
        EXPECT_EQ(told.size(), c.noise.size() + reply.size());
        EXPECT_FALSE(holds(told, "dev-secret"));
        EXPECT_FALSE(holds(told, "wifi-secret"));
        EXPECT_FALSE(holds(told, "secret"));
    }
    cfgLinkReset();
}

#ifdef HARLOWEN_PROPERTIES
// Hiding changes no byte but the password fields and a good CRC, and keeps
// a good CRC good and a bad one bad.
RC_GTEST_PROP(CfgLinkDiag, HidingTouchesOnlyPasswordsAndKeepsTheCrcVerdict, (bool bad)) {
    const uint8_t type = *rc::gen::element<uint8_t>(CFG_INFO, CFG_SET, CFG_SET_ACK, 9);
    const Bytes payload = *rc::gen::container<Bytes>(*rc::gen::inRange<size_t>(0, 300),
                                                     rc::gen::arbitrary<uint8_t>());
    Bytes frame = readerFrame(1, type, payload);
    if (bad) frame = withBadCrc(frame);
    Bytes hidden = frame;
    cfgHideSecrets(hidden.data(), hidden.size());

    RC_ASSERT(cfgFrameCrcOk(hidden.data(), hidden.size()) == !bad);
    const size_t recordAt = CFG_HEADER_SIZE + (type == CFG_INFO ? CFG_PAYLOAD_RECORD_AT : 0);
    const bool hasRecord = type == CFG_INFO || type == CFG_SET;
    for (size_t i = 0; i < frame.size(); ++i) {
        const bool crc = i == 6 || i == 7;
        const size_t r = i - recordAt;
        const bool secret = hasRecord && i >= recordAt &&
                            ((r >= REC_DEVICE_PASSWORD && r < REC_DEVICE_PASSWORD + 32) ||
                             (r >= REC_WIFI_PASSWORD && r < REC_WIFI_PASSWORD + 32));
        if (secret)
            RC_ASSERT(hidden[i] == '*');
        else if (!crc || bad)
            RC_ASSERT(hidden[i] == frame[i]);
    }
}

// Whatever came before a reply and however the line cut it, each password
// byte is told as '*' in every event and capture record of the bytes received.
RC_GTEST_PROP(CfgLinkDiag, NoPasswordByteIsToldWhateverCameBeforeTheReplyAndWhereverItWasCut, ()) {
    Bytes stream;
    const int noisePieces = *rc::gen::inRange(0, 6);
    for (int i = 0; i < noisePieces; ++i) {
        switch (*rc::gen::inRange(0, 3)) {
            case 0:
                stream = concat(stream, *rc::gen::container<Bytes>(*rc::gen::inRange<size_t>(1, 20),
                                                                   rc::gen::arbitrary<uint8_t>()));
                break;
            case 1:  // a piece of the magic
                stream = concat(stream, Bytes(CFG_MAGIC, CFG_MAGIC + *rc::gen::inRange(1, 5)));
                break;
            default: {  // a header promising a frame of any type and length
                const uint16_t length = *rc::gen::oneOf(rc::gen::inRange<uint16_t>(0, 400),
                                                        rc::gen::just<uint16_t>(0xFFFF));
                stream = concat(stream, Bytes(CFG_MAGIC, CFG_MAGIC + 4));
                stream = concat(
                    stream,
                    {*rc::gen::arbitrary<uint8_t>(),
                     *rc::gen::element<uint8_t>(CFG_GET_INFO, CFG_INFO, CFG_SET, CFG_SET_ACK, 9),
                     *rc::gen::arbitrary<uint8_t>(), *rc::gen::arbitrary<uint8_t>(),
                     uint8_t(length >> 8), uint8_t(length)});
                break;
            }
        }
    }
    const size_t recordSize = *rc::gen::element(CFG_RECORD_SHORT, CFG_RECORD_WIFI);
    const Bytes record = *rc::gen::container<Bytes>(recordSize, rc::gen::arbitrary<uint8_t>());
    const size_t recordAt = stream.size() + CFG_HEADER_SIZE + CFG_PAYLOAD_RECORD_AT;
    stream = concat(stream, readerFrame(*rc::gen::inRange<uint8_t>(1, 4), CFG_INFO,
                                        cfgEncodeDeviceInfo("V2", 1, record)));
    std::vector<size_t> secret;
    for (size_t field : {size_t(REC_DEVICE_PASSWORD), size_t(REC_WIFI_PASSWORD)})
        if (field + CFG_TEXT_FIELD <= recordSize)
            for (size_t i = 0; i < CFG_TEXT_FIELD; ++i) secret.push_back(recordAt + field + i);

    cfgLinkReset();
    cfgRxNewPort("COM3");
    RecordingDiagSink sink;
    CfgFrameScanState state;
    // Pieces as the line hands them over, the frame thread looking in
    // between as often as it happens to.
    for (size_t at = 0; at < stream.size();) {
        const size_t n = *rc::gen::inRange<size_t>(1, stream.size() - at + 1);
        cfgRxAppend(stream.data() + at, int(n));
        at += n;
        const int looks = *rc::gen::inRange(0, CFG_IDLE_POLLS + 2);
        for (int i = 0; i < looks; ++i) cfgFrameStep(state, nullptr);
    }
    for (int i = 0; i < CFG_IDLE_POLLS + 2; ++i) cfgFrameStep(state, nullptr);
    cfgRxDropFragment();  // what the next request throws away

    Bytes told;
    for (const SeenDiag& e : sink.seen()) {
        const CfgDiagEvent event{0, e.kind, e.port.c_str(), e.bytes.data(), e.bytes.size(), e.type};
        std::vector<uint8_t> data;
        RC_ASSERT(cfgCaptureRecordData(event, &data));
        RC_ASSERT(data.size() >= e.bytes.size());
        RC_ASSERT(std::equal(e.bytes.begin(), e.bytes.end(), data.end() - long(e.bytes.size())));
        told = concat(told, e.bytes);
    }
    cfgLinkReset();
    RC_ASSERT(told.size() == stream.size());
    for (size_t at : secret) RC_ASSERT(told[at] == '*');
}
#endif

}  // namespace
