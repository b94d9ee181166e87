/*
 * Checks what cfgCaptureRecordData makes of the listed link events: a frame event gives a
 * four-byte header followed by the frame's bytes, a port event gives no record.
 */
#include "cfgCapture.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(CfgCapture, EachFrameEventGetsItsDirectionHeader) {
    const Bytes bytes{0x55, 0xAA, 1, 2, 3};
    struct {
        CfgDiagKind kind;
        bool held;
        Bytes header;
    } cases[] = {
        {CfgDiagKind::Sent, true, {0, 0, 0, 0}},      {CfgDiagKind::Received, true, {1, 0, 0, 0}},
        {CfgDiagKind::BadCrc, true, {1, 1, 0, 0}},    {CfgDiagKind::Dropped, true, {1, 2, 0, 0}},
        {CfgDiagKind::LateReply, true, {1, 3, 0, 0}}, {CfgDiagKind::ShortInfo, true, {1, 2, 0, 0}},
        {CfgDiagKind::PortOpened, false, {}},         {CfgDiagKind::PortOpenFailed, false, {}},
        {CfgDiagKind::PortClosed, false, {}},
    };
    for (const auto& c : cases) {
        CfgDiagEvent e{};
        e.kind = c.kind;
        e.port = "COM3";
        // Port events carry the bytes too, so it is their kind that has to rule them out.
        e.bytes = bytes.data();
        e.len = bytes.size();
        // Starts with a stray byte: the expected record lacks the 9, so the function has to
        // replace the contents, not append to them.
        Bytes data{9};
        ASSERT_EQ(cfgCaptureRecordData(e, &data), c.held) << cfgDiagKindName(c.kind);
        if (!c.held) continue;
        Bytes want = c.header;
        want.insert(want.end(), bytes.begin(), bytes.end());
        EXPECT_EQ(data, want) << cfgDiagKindName(c.kind);
    }
}

}  // namespace
