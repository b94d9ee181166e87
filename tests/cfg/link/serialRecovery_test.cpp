// The configuration link when the device misbehaves: the serial device
// vanishes in the middle of a reply (the pty is closed) and returns, the
// reader resets in the middle of a reply, and a flood of garbage arrives.
// Read thread and frame thread keep running without spinning, and the next
// request's answer is read on the first try.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "cfgFrame.h"
#include "cfgFrameThread.h"
#include "cfgRxBuffer.h"
#include "cfgSend.h"
#include "cfgTestFrames.h"
#include "processCpu.h"
#include "ptyPair_posix.h"
#include "recordingLinkEvents.h"
#include "serial.h"
#include "serial_posix.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* COM5 = "\\\\.\\COM5";

class SerialRecovery : public ::testing::Test {
  protected:
    void SetUp() override {
        cfgLinkReset();
        plugIn();
        cfgSetLinkEvents(&side);
        readThread = std::thread(serialReadThreadRun, std::cref(stop));
        frameThread = std::thread(cfgFrameThreadRun, std::cref(stop));
    }
    void TearDown() override {
        serialClose();
        stop = true;
        readThread.join();
        frameThread.join();
        serialMapPort(5, nullptr);
        cfgLinkReset();
    }

    // A device at COM5 (a new pty each time, as a replugged adapter).
    void plugIn() {
        device = std::make_unique<PtyPair>();
        ASSERT_TRUE(device->ok());
        serialMapPort(5, device->path.c_str());
    }
    // Both ends of the pty go away; the tool's descriptor sees a hang-up.
    void pullOut() { device.reset(); }

    static bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!cond()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // The receive buffer stays empty for 100 ms on end: what came is shed.
    static bool waitShed() {
        auto emptySince = std::chrono::steady_clock::now();
        return waitFor(
            [&] {
                const auto now = std::chrono::steady_clock::now();
                if (cfgRxFill() != 0) emptySince = now;
                return now - emptySince >= 100ms;
            },
            3s);
    }

    size_t deliveries() {
        size_t n = 0;
        for (const LinkEvent& c : side.calls()) n += c.what == "deviceInfo";
        return n;
    }

    // Share of one core the process used over a wait while nothing arrives.
    static double cpuShareWhileIdle() {
        const double cpu = processCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(300ms);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return (processCpuSeconds() - cpu) / wall;
    }

    // What the port page does: open, ask, and wait its three ticks for the
    // reader's answer (sent by the device as given). True when it came.
    bool askInfo(const std::vector<uint8_t>& answer) {
        const size_t before = deliveries();
        if (!serialOpen(COM5)) return false;
        cfgSendRequest();
        if (device->receive(10).size() != 10) return false;
        device->send(answer);
        const bool got = waitFor([&] { return deliveries() > before; }, 3s);
        serialClose();  // the reply closed it already; on no answer the page does
        return got;
    }

    std::unique_ptr<PtyPair> device;
    RecordingLinkEvents side;
    std::atomic<bool> stop{false};
    std::thread readThread, frameThread;
};

TEST_F(SerialRecovery, DeviceVanishesMidReplyAndComesBack) {
    const std::vector<uint8_t> reply = readerFrame(2, CFG_INFO, infoPayload(1));
    const std::vector<uint8_t> half(reply.begin(), reply.begin() + long(reply.size() / 2));

    ASSERT_TRUE(serialOpen(COM5));
    cfgSendRequest();
    ASSERT_EQ(device->receive(10).size(), 10u);
    device->send(half);
    ASSERT_TRUE(waitFor([&] { return cfgRxFill() == int32_t(half.size()); }, 2s));
    pullOut();

    // The threads go on over a hung-up port, waiting for the rest of the
    // frame without taking a core; a spinning thread would take all of one.
    // Generous for a loaded machine and the sanitizers.
    EXPECT_LT(cpuShareWhileIdle(), 0.25);
    // Writing to it and closing it return within their bounds.
    auto t0 = std::chrono::steady_clock::now();
    cfgSendRequest();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1500ms);
    t0 = std::chrono::steady_clock::now();
    serialClose();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    EXPECT_EQ(deliveries(), 0u);
    EXPECT_FALSE(serialOpen(COM5)) << "no device, no port";

    // Back again: the port's open dropped the cut-off frame, so the first
    // answer is read whole.
    plugIn();
    ASSERT_TRUE(askInfo(reply)) << "the first answer after the device came back was lost";
    const LinkEvent last = side.calls().back();
    ASSERT_EQ(last.what, "deviceInfo");
    EXPECT_EQ(last.info.kind, 1u);
    EXPECT_EQ(last.info.payloadLength, reply.size() - CFG_HEADER_SIZE);
    EXPECT_EQ(
        0, std::memcmp(last.info.payload, reply.data() + CFG_HEADER_SIZE, last.info.payloadLength));
    EXPECT_TRUE(askInfo(reply)) << "and every one after it";
}

// The reader resets mid-reply while the port stays open; the page's next
// request (asking again, or Apply) drops the cut-off frame, and its answer is
// read on the first try.
TEST_F(SerialRecovery, ReaderResetMidReplyAndTheNextRequestOnTheOpenPort) {
    struct Case {
        const char* name;
        std::function<void()> send;
        size_t sentSize;
        std::vector<uint8_t> answer;
        const char* what;
    };
    const std::vector<uint8_t> record(93, 0x11);
    const Case cases[] = {
        {"request", [] { cfgSendRequest(); }, 10, readerFrame(2, CFG_INFO, infoPayload(2)),
         "deviceInfo"},
        {"apply", [&] { cfgSendFrame(record.data(), int(record.size())); }, 103,
         readerFrame(2, CFG_SET_ACK, {}), "setAcknowledged"},
    };
    ASSERT_TRUE(serialOpen(COM5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> cut = readerFrame(2, CFG_INFO, infoPayload(3, 157));
        cfgSendRequest();
        ASSERT_EQ(device->receive(10).size(), 10u);
        device->send(std::vector<uint8_t>(cut.begin(), cut.begin() + 40));  // then the reset
        ASSERT_TRUE(waitFor([&] { return cfgRxFill() == 40; }, 2s));
        EXPECT_LT(cpuShareWhileIdle(), 0.25);

        const size_t before = side.calls().size();
        c.send();
        ASSERT_EQ(device->receive(c.sentSize).size(), c.sentSize);
        device->send(c.answer);
        ASSERT_TRUE(waitFor([&] { return side.calls().size() > before; }, 3s));
        ASSERT_TRUE(waitFor([&] { return cfgRxFill() == 0; }, 2s));
        EXPECT_EQ(side.calls().back().what, c.what);
        if (side.calls().back().what == "deviceInfo") {
            EXPECT_EQ(side.calls().back().info.kind, 2u);
            ASSERT_TRUE(serialOpen(COM5));  // the reply closed it; the page reopens it
        }
    }
}

TEST_F(SerialRecovery, GarbageFloodIsShedAndTheLinkAnswersAfterIt) {
    ASSERT_TRUE(serialOpen(COM5));
    std::mt19937 gen(7);
    std::vector<uint8_t> garbage(64 * 1024);
    for (uint8_t& b : garbage) b = uint8_t(gen());
    // A false start in the middle: the magic with a length that never fits.
    const uint8_t falseStart[] = {0x51, 0x4B, 0x4E, 0x52, 0x01, 0x02, 0x00, 0x00, 0xFF, 0xF0};
    std::memcpy(garbage.data() + 20000, falseStart, sizeof falseStart);
    for (size_t at = 0; at < garbage.size(); at += 4096) {
        device->send(
            std::vector<uint8_t>(garbage.begin() + long(at), garbage.begin() + long(at + 4096)));
    }
    // Whatever lands, the frame thread sheds it: nothing is delivered and the
    // buffer runs empty (a trailing fragment after its idle polls).
    ASSERT_TRUE(waitShed());
    EXPECT_TRUE(side.calls().empty());
    serialClose();

    const std::vector<uint8_t> reply = readerFrame(1, CFG_INFO, infoPayload(3, 157));
    ASSERT_TRUE(askInfo(reply));
    EXPECT_EQ(side.calls().back().info.kind, 3u);

    // On an open page: an acknowledgement right behind a burst of garbage may
    // go with the garbage (when both are read at once); the next one is taken.
    ASSERT_TRUE(serialOpen(COM5));
    const size_t calls = side.calls().size();
    device->send(std::vector<uint8_t>(garbage.begin(), garbage.begin() + 300));
    device->send(readerFrame(1, CFG_SET_ACK, {}));
    ASSERT_TRUE(waitShed());
    device->send(readerFrame(1, CFG_SET_ACK, {}));
    ASSERT_TRUE(waitFor([&] { return side.calls().size() > calls; }, 3s));
    ASSERT_TRUE(waitShed());
    EXPECT_EQ(side.calls().back().what, "setAcknowledged");
}

}  // namespace
