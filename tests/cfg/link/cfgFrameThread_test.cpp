// The real frame thread against bytes arriving from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "cfgFrameThread.h"
#include "cfgReplyWait.h"
#include "cfgRxBuffer.h"
#include "cfgTestFrames.h"
#include "processCpu.h"
#include "recordingLinkEvents.h"

namespace {

using namespace std::chrono_literals;

class FrameThread : public ::testing::Test {
  protected:
    void SetUp() override {
        cfgLinkReset();
        cfgSetLinkEvents(&side);
        thread = std::thread(cfgFrameThreadRun, std::cref(stop));
    }
    void TearDown() override {
        stop = true;
        thread.join();
        cfgLinkReset();
    }
    void feed(const std::vector<uint8_t>& bytes) { cfgRxAppend(bytes.data(), int(bytes.size())); }
    // Waits, with a bound, until the frame thread has emptied the buffer.
    bool waitEmpty(std::chrono::milliseconds bound = 5s) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (cfgRxFill() != 0) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::yield();
        }
        return true;
    }

    RecordingLinkEvents side;
    std::atomic<bool> stop{false};
    std::thread thread;
};

TEST_F(FrameThread, TwoFramesInOneReadAreHandledInOrder) {
    cfgRxNewPort("COM2");
    feed(concat(readerFrame(2, CFG_INFO, infoPayload(2)), readerFrame(1, CFG_SET_ACK, {})));
    ASSERT_TRUE(side.waitForCalls(2));
    EXPECT_EQ(side.kinds(), (std::vector<std::string>{"deviceInfo", "setAcknowledged"}));
    EXPECT_EQ(side.calls()[0].info.kind, 2u);
    EXPECT_EQ(side.calls()[0].info.portName, "COM2");
}

// A reply cut off mid-frame (reader reset, cable pulled) keeps the thread
// waiting, not spinning, and its end is still read when it comes.
TEST_F(FrameThread, StartedFrameIsWaitedForWithoutSpinning) {
    const auto frame = readerFrame(1, CFG_SET_ACK, {1, 2, 3, 4});
    feed(std::vector<uint8_t>(frame.begin(), frame.begin() + 12));
    const double cpuBefore = processCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(400ms);
    const double cpu = processCpuSeconds() - cpuBefore;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    // A spinning thread takes a whole core; generous for loaded machines.
    EXPECT_LT(cpu, 0.25 * wall) << "process CPU " << cpu << " s in " << wall << " s";

    feed(std::vector<uint8_t>(frame.begin() + 12, frame.end()));
    ASSERT_TRUE(side.waitForCalls(1));
    EXPECT_EQ(side.kinds(), (std::vector<std::string>{"setAcknowledged"}));
}

TEST_F(FrameThread, WrongCrcThenGoodFrame) {
    auto bad = readerFrame(1, CFG_SET_ACK, {1});
    bad[6] ^= 0xFF;
    cfgReplyArm();
    feed(concat(bad, readerFrame(2, CFG_INFO, infoPayload(1))));
    ASSERT_TRUE(side.waitForCalls(1));
    EXPECT_EQ(side.kinds(), (std::vector<std::string>{"deviceInfo"}));
    EXPECT_EQ(cfgReplyTicksLeft(), 0);
}

TEST_F(FrameThread, LoneFragmentIsDiscardedAfterItsPolls) {
    feed({0x51, 0x4B, 0x4E});
    // 50 polls of 1 ms each; the bound leaves room for a slow machine.
    ASSERT_TRUE(waitEmpty(5s));
    feed(readerFrame(1, CFG_SET_ACK, {}));
    ASSERT_TRUE(side.waitForCalls(1));
    EXPECT_EQ(side.kinds(), (std::vector<std::string>{"setAcknowledged"}));
}

TEST_F(FrameThread, StrayByteSwallowsTheReply) {
    feed({0x7F});
    feed(readerFrame(2, CFG_INFO, infoPayload(1)));
    ASSERT_TRUE(waitEmpty());
    // A later frame is handled again.
    feed(readerFrame(1, CFG_SET_ACK, {}));
    ASSERT_TRUE(side.waitForCalls(1));
    EXPECT_EQ(side.kinds(), (std::vector<std::string>{"setAcknowledged"}));
}

TEST_F(FrameThread, FramesArrivingInPiecesFromAnotherThreadAllArriveInOrder) {
    constexpr int frames = 40;
    std::vector<uint8_t> stream;
    for (int i = 0; i < frames; ++i) {
        auto payload = infoPayload(1);
        payload[20] = uint8_t(i);
        stream = concat(stream, readerFrame(2, CFG_INFO, payload));
    }
    std::thread reader([&] {
        // Pieces of 1..37 bytes, each appended only when there is room for it,
        // as a read thread would see them coming off a line.
        size_t at = 0, piece = 1;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (at < stream.size() && std::chrono::steady_clock::now() < end) {
            const size_t n = std::min(piece, stream.size() - at);
            if (cfgRxFill() + int(n) <= CFG_RX_SIZE) {
                cfgRxAppend(stream.data() + at, int(n));
                at += n;
                piece = piece % 37 + 1;
            }
            std::this_thread::yield();
        }
    });
    reader.join();
    ASSERT_TRUE(side.waitForCalls(frames, 10s));
    const auto calls = side.calls();
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(calls[i].what, "deviceInfo");
        EXPECT_EQ(calls[i].info.payload[20], i);
    }
}

}  // namespace
