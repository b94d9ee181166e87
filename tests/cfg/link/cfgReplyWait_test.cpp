// The link's wait for a reply: armed by what the link sends, ended by the
// reply, told as noAnswer by the asker's third tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cfgFrame.h"
#include "cfgFrameThread.h"
#include "cfgReplyWait.h"
#include "cfgRxBuffer.h"
#include "cfgSend.h"
#include "cfgTestFrames.h"
#include "recordingLinkEvents.h"

namespace {

TEST(ReplyWait, WhatIsSentWaitsThreeTicksForWhatAnswersIt) {
    const std::vector<uint8_t> record(93, 0x21);
    const auto request = [] { cfgSendRequest(); };
    const auto write = [&] { cfgSendFrame(record.data(), int(record.size())); };
    auto badCrc = readerFrame(2, CFG_INFO, infoPayload(1));
    badCrc[6] ^= 0x01;
    struct Case {
        const char* what;
        std::function<void()> send;
        std::vector<uint8_t> answer;  // after the first tick
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"silent after a request", request, {}, {"noAnswer"}},
        {"silent after a write", write, {}, {"noAnswer"}},
        {"request answered", request, readerFrame(2, CFG_INFO, infoPayload(1)), {"deviceInfo"}},
        {"write acknowledged", write, readerFrame(2, CFG_SET_ACK, {}), {"setAcknowledged"}},
        // The version message leaves the wait running.
        {"too old a reader",
         request,
         readerFrame(0, CFG_INFO, infoPayload(1)),
         {"readerTooOld", "noAnswer"}},
        {"answer with a wrong CRC", request, badCrc, {"noAnswer"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        cfgLinkReset();
        RecordingLinkEvents events;
        cfgSetLinkEvents(&events);
        k.send();  // no port is open: nothing is written
        EXPECT_EQ(cfgReplyTicksLeft(), CFG_REPLY_TICKS);
        cfgReplyTick();
        cfgRxAppend(k.answer.data(), int(k.answer.size()));
        CfgFrameScanState state;
        while (cfgRxFill() > 0) ASSERT_EQ(cfgFrameStep(state, nullptr), CfgStep::Dispatched);
        cfgReplyTick();
        const auto second = events.kinds();
        EXPECT_EQ(std::count(second.begin(), second.end(), "noAnswer"), 0)
            << "before the third tick";
        for (int i = 0; i < 5; ++i) cfgReplyTick();
        EXPECT_EQ(events.kinds(), k.told);
        EXPECT_EQ(cfgReplyTicksLeft(), 0);
    }
    cfgLinkReset();
}

}  // namespace
