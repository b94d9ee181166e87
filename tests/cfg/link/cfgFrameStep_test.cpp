// The frame thread's loop driven step by step, and what each reply does.
#include <gtest/gtest.h>

#include <cstring>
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

class FrameStep : public ::testing::Test {
  protected:
    void SetUp() override {
        cfgLinkReset();
        cfgSetLinkEvents(&side);
    }
    void TearDown() override { cfgLinkReset(); }

    void feed(const std::vector<uint8_t>& bytes) { cfgRxAppend(bytes.data(), int(bytes.size())); }
    CfgStep step() { return cfgFrameStep(state, nullptr); }
    // Steps until the buffer is empty or nothing moves; returns the steps taken.
    std::vector<CfgStep> drain(int bound = 20) {
        std::vector<CfgStep> steps;
        while (cfgRxFill() >= 10 && bound-- > 0) steps.push_back(step());
        return steps;
    }

    RecordingLinkEvents side;
    CfgFrameScanState state;
};

TEST_F(FrameStep, TwoFramesInOneReadAreHandledInOrderOnePerStep) {
    cfgReplyArm();
    feed(concat(readerFrame(2, CFG_INFO, infoPayload(1)), readerFrame(1, CFG_SET_ACK, {})));
    EXPECT_EQ(step(), CfgStep::Dispatched);
    EXPECT_EQ(side.kinds(), (std::vector<std::string>{"deviceInfo"}));
    EXPECT_EQ(cfgRxFill(), 10);
    EXPECT_EQ(step(), CfgStep::Dispatched);
    EXPECT_EQ(cfgRxFill(), 0);
    const auto calls = side.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].what, "setAcknowledged");
}

TEST_F(FrameStep, WrongCrcIsRemovedAndTheFrameBehindItIsHandled) {
    auto bad = readerFrame(2, CFG_INFO, infoPayload(1));
    bad[7] ^= 0x40;
    cfgReplyArm();
    feed(concat(bad, readerFrame(1, CFG_SET_ACK, {9, 9})));
    EXPECT_EQ(step(), CfgStep::Dispatched);
    EXPECT_TRUE(side.calls().empty());
    EXPECT_EQ(cfgReplyTicksLeft(), 3);
    EXPECT_EQ(step(), CfgStep::Dispatched);
    EXPECT_EQ(side.kinds(), (std::vector<std::string>{"setAcknowledged"}));
    EXPECT_EQ(cfgReplyTicksLeft(), 0);
}

TEST_F(FrameStep, StrayByteBeforeAReplyDiscardsEverything) {
    feed({0x00});
    EXPECT_EQ(step(), CfgStep::Fragment);
    feed(readerFrame(2, CFG_INFO, infoPayload(1)));
    EXPECT_EQ(step(), CfgStep::Discarded);
    EXPECT_EQ(cfgRxFill(), 0);
    EXPECT_TRUE(side.calls().empty());
}

TEST_F(FrameStep, FragmentIsDiscardedOnTheFiftiethPoll) {
    feed({0x51, 0x4B, 0x4E, 0x52, 0x00});
    for (int i = 1; i < CFG_IDLE_POLLS; ++i) ASSERT_EQ(step(), CfgStep::Fragment) << i;
    EXPECT_EQ(cfgRxFill(), 5);
    EXPECT_EQ(step(), CfgStep::Discarded);
    EXPECT_EQ(cfgRxFill(), 0);
    // An empty buffer is not counted, and the count starts afresh.
    EXPECT_EQ(step(), CfgStep::Empty);
    feed({1});
    for (int i = 1; i < CFG_IDLE_POLLS; ++i) ASSERT_EQ(step(), CfgStep::Fragment) << i;
    EXPECT_EQ(step(), CfgStep::Discarded);
}

TEST_F(FrameStep, StartedFrameIsNeverGivenUpForBeingIdle) {
    const auto frame = readerFrame(1, CFG_SET_ACK, {1, 2, 3, 4});
    feed(std::vector<uint8_t>(frame.begin(), frame.begin() + 12));
    for (int i = 0; i < 3 * CFG_IDLE_POLLS; ++i) ASSERT_EQ(step(), CfgStep::Partial);
    feed(std::vector<uint8_t>(frame.begin() + 12, frame.end()));
    EXPECT_EQ(step(), CfgStep::Dispatched);
    EXPECT_EQ(side.kinds(), (std::vector<std::string>{"setAcknowledged"}));
}

TEST_F(FrameStep, NewRequestDropsAStaleFragmentAndKeepsWaitingFrames) {
    const auto ack = readerFrame(1, CFG_SET_ACK, {});
    const auto cut = readerFrame(1, CFG_SET_ACK, {1, 2, 3, 4});
    feed(concat(ack, std::vector<uint8_t>(cut.begin(), cut.begin() + 12)));  // reader reset
    cfgSendRequest();  // no port open: nothing is written, the fragment goes
    EXPECT_EQ(cfgRxFill(), int32_t(ack.size()));
    feed(readerFrame(2, CFG_INFO, infoPayload(1)));
    EXPECT_EQ(drain(), (std::vector<CfgStep>{CfgStep::Dispatched, CfgStep::Dispatched}))
        << "the answer is read on the first try";
    EXPECT_EQ(side.kinds(), (std::vector<std::string>{"setAcknowledged", "deviceInfo"}));
}

// While a reply is being handled (a box open on the frame thread) the
// operator sends the next request, or the port is reopened; the new answer
// arrives before the frame thread goes on and must stay whole.
class InterruptingSide : public RecordingLinkEvents {
  public:
    bool reopen = false;
    std::vector<uint8_t> next;
    void setAcknowledged() override {
        RecordingLinkEvents::setAcknowledged();
        if (reopen)
            cfgRxClear();  // what serialOpen does
        else
            cfgSendRequest();
        cfgRxAppend(next.data(), int(next.size()));
    }
};

TEST_F(FrameStep, AnswerArrivingDuringDispatchStaysWhole) {
    for (bool reopen : {false, true}) {
        cfgLinkReset();
        InterruptingSide interrupting;
        interrupting.reopen = reopen;
        interrupting.next = readerFrame(2, CFG_INFO, infoPayload(1));
        cfgSetLinkEvents(&interrupting);
        feed(readerFrame(1, CFG_SET_ACK, {}));
        EXPECT_EQ(step(), CfgStep::Dispatched) << reopen;
        EXPECT_EQ(cfgRxFill(), int32_t(interrupting.next.size())) << reopen;
        EXPECT_EQ(step(), CfgStep::Dispatched) << reopen;
        EXPECT_EQ(interrupting.kinds(), (std::vector<std::string>{"setAcknowledged", "deviceInfo"}))
            << reopen;
    }
    cfgSetLinkEvents(&side);
}

TEST_F(FrameStep, LengthBeyondTheBufferIsDiscardedAtOnce) {
    feed({0x51, 0x4B, 0x4E, 0x52, 0x01, 0x02, 0x00, 0x00, 0x03, 0xF7, 0xAA});
    EXPECT_EQ(step(), CfgStep::Discarded);
    EXPECT_EQ(cfgRxFill(), 0);
    // The longest frame that fits is still waited for.
    feed({0x51, 0x4B, 0x4E, 0x52, 0x01, 0x02, 0x00, 0x00, 0x03, 0xF6});
    EXPECT_EQ(step(), CfgStep::Partial);
}

TEST_F(FrameStep, ReceiveBufferKeepsTheFirst1024Bytes) {
    std::vector<uint8_t> bytes(1500);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
    feed(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1000));
    feed(std::vector<uint8_t>(bytes.begin() + 1000, bytes.end()));
    EXPECT_EQ(cfgRxFill(), 1024);
    EXPECT_EQ(0, std::memcmp(cfgRx.data, bytes.data(), 1024));

    // Whatever the pieces, up to the last byte and past it: exactly the
    // first 1024 bytes, and what the buffer holds after them is untouched
    // (a build without sanitizers sees a byte written past the end there).
    for (size_t first : {1u, 1023u, 1024u, 1025u}) {
        SCOPED_TRACE(first);
        cfgRxNewPort("COM9");
        const uint32_t generation = cfgRx.generation;
        feed(std::vector<uint8_t>(bytes.begin(), bytes.begin() + first));
        feed(std::vector<uint8_t>(bytes.begin() + first, bytes.end()));
        feed({0xAA});
        EXPECT_EQ(cfgRxFill(), 1024);
        EXPECT_EQ(0, std::memcmp(cfgRx.data, bytes.data(), 1024));
        EXPECT_EQ(cfgRx.generation, generation);
        EXPECT_EQ(cfgRx.port, "COM9");
    }
}

TEST_F(FrameStep, OtherTypesDoNothing) {
    cfgReplyArm();
    for (uint8_t type : {0, 1, 3, 5, 200}) feed(readerFrame(2, type, infoPayload(1)));
    drain();
    EXPECT_TRUE(side.calls().empty());
    EXPECT_EQ(cfgReplyTicksLeft(), 3);
}

// cfgOnDeviceInfo through whole frames.
class DeviceInfoReply : public FrameStep {};

TEST_F(DeviceInfoReply, IsHandedOverWithItsFields) {
    cfgRxNewPort("COM7");  // what opening "\\.\COM7" does
    cfgReplyArm();
    const auto payload = infoPayload(3, 157);
    feed(readerFrame(7, CFG_INFO, payload));
    drain();
    const auto calls = side.calls();
    ASSERT_EQ(side.kinds(), (std::vector<std::string>{"deviceInfo"}));
    const DeviceInfo& info = calls[0].info;
    EXPECT_EQ(info.portName, "COM7");
    EXPECT_EQ(info.kind, 3u);
    EXPECT_EQ(info.version, 7u);
    EXPECT_EQ(info.payloadLength, 174u);
    EXPECT_EQ(0, std::memcmp(info.payload, payload.data(), payload.size()));
    EXPECT_EQ(cfgReplyTicksLeft(), 0);
}

TEST_F(DeviceInfoReply, VersionZeroTellsAReaderTooOldAndLeavesTheWait) {
    cfgReplyArm();
    cfgReplyTick();
    feed(readerFrame(0, CFG_INFO, infoPayload(1)));
    drain();
    ASSERT_EQ(side.kinds(), (std::vector<std::string>{"readerTooOld"}));
    EXPECT_EQ(cfgReplyTicksLeft(), 2);
}

TEST_F(DeviceInfoReply, TooShortForAKindByteIsIgnored) {
    cfgReplyArm();
    for (size_t n : {0, 1, 16}) feed(readerFrame(2, CFG_INFO, std::vector<uint8_t>(n, 0x33)));
    drain();
    EXPECT_TRUE(side.calls().empty());
    EXPECT_EQ(cfgReplyTicksLeft(), 3);
    feed(readerFrame(2, CFG_INFO, std::vector<uint8_t>(17, 2)));  // kind byte only
    drain();
    ASSERT_EQ(side.calls().size(), 1u);
    EXPECT_EQ(side.calls()[0].info.kind, 2u);
}

TEST_F(DeviceInfoReply, LongerThanTheStoreKeepsThe512FirstBytes) {
    std::vector<uint8_t> payload(900);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 3 + 1);
    payload[16] = 1;
    feed(readerFrame(2, CFG_INFO, payload));
    drain();
    const auto calls = side.calls();
    ASSERT_EQ(calls.size(), 1u);
    const DeviceInfo& info = calls[0].info;
    EXPECT_EQ(info.payloadLength, 512u);
    EXPECT_EQ(0, std::memcmp(info.payload, payload.data(), 512));
}

TEST_F(DeviceInfoReply, ShortReplyKeepsWhatTheEarlierOneLeftBehindIt) {
    feed(readerFrame(2, CFG_INFO, infoPayload(3, 157)));
    auto shorter = infoPayload(1, 20);
    shorter[17] = 0xEE;
    feed(readerFrame(2, CFG_INFO, shorter));
    drain();
    const auto calls = side.calls();
    ASSERT_EQ(calls.size(), 2u);
    const DeviceInfo& second = calls[1].info;
    EXPECT_EQ(second.kind, 1u);
    EXPECT_EQ(second.payloadLength, 37u);
    EXPECT_EQ(second.payload[17], 0xEE);
    EXPECT_EQ(second.payload[17 + 20], 21);    // from the first reply
    EXPECT_EQ(second.payload[17 + 156], 157);  // from the first reply
}

TEST_F(DeviceInfoReply, AckIsToldEvenWhenNothingWasWritten) {
    feed(readerFrame(9, CFG_SET_ACK, {}));
    drain();
    EXPECT_EQ(side.kinds(), (std::vector<std::string>{"setAcknowledged"}));
}

}  // namespace
