// The POSIX COM port over a pty pair: probing, line settings, open and close,
// and the whole link with its read and frame threads.
#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "cfgCrc16.h"
#include "cfgFrame.h"
#include "cfgFrameThread.h"
#include "cfgReplyWait.h"
#include "cfgRxBuffer.h"
#include "cfgSend.h"
#include "cfgTestFrames.h"
#include "ptyPair_posix.h"
#include "recordingDiagSink.h"
#include "recordingLinkEvents.h"
#include "serial.h"
#include "serial_posix.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* COM5 = "\\\\.\\COM5";

// COM5 leads to a fresh pty for each test, and COM7 to a path that cannot be opened.
class SerialPort : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        cfgLinkReset();
        // An empty mapping leaves a number without a device, so ports the test machine really has
        // cannot enter the probe's result.
        for (int n = 1; n <= 32; ++n) serialMapPort(n, "");
        serialMapPort(5, pty.path.c_str());
        serialMapPort(7, "/nonexistent/tty");
    }
    void TearDown() override {
        serialClose();
        // Null brings back the default device, unlike the empty string used in SetUp.
        for (int n = 1; n <= 32; ++n) serialMapPort(n, nullptr);
        cfgLinkReset();
    }
    PtyPair pty;
};

TEST_F(SerialPort, ProbeListsFreePortsOnly) {
    // Bit n - 1 stands for COMn, so COM5 alone gives 1u << 4. COM7 is mapped but cannot be opened,
    // so its bit stays clear.
    EXPECT_EQ(serialProbePorts(), 1u << 4);
    ASSERT_TRUE(serialOpen(COM5));
    EXPECT_EQ(serialProbePorts(), 0u) << "a port this tool holds is not free";
    serialClose();
    EXPECT_EQ(serialProbePorts(), 1u << 4);
}

TEST_F(SerialPort, DefaultMappingAndComNamesReachTheDevice) {
    // SetUp blanked these numbers; null restores the defaults that are checked next. COM25 is
    // ttyACM0, so COM32 is ttyACM7, and 33 lies past the last number.
    serialMapPort(1, nullptr);
    serialMapPort(17, nullptr);
    serialMapPort(32, nullptr);
    EXPECT_STREQ(serialPortDevice(1), "/dev/ttyS0");
    EXPECT_STREQ(serialPortDevice(17), "/dev/ttyUSB0");
    EXPECT_STREQ(serialPortDevice(32), "/dev/ttyACM7");
    EXPECT_STREQ(serialPortDevice(33), "");
    // There is no close between the rounds: each open replaces the port opened before it.
    for (const char* name : {"\\\\.\\COM5", "COM5", "com5"}) {
        EXPECT_TRUE(serialOpen(name)) << name;
        EXPECT_TRUE(serialIsOpen());
    }
    EXPECT_TRUE(serialOpen(pty.path.c_str())) << "a device path is taken as it is";
    EXPECT_FALSE(serialOpen("\\\\.\\COM33"));
    EXPECT_FALSE(serialOpen("\\\\.\\"));
}

TEST_F(SerialPort, OpenSetsTheLineAndKeepsHardwareFlowControl) {
    // The line is first set wrong in every respect through the test's own descriptor. Both
    // descriptors name the same terminal, so the settings made by serialOpen can be read back here
    // too.
    termios t{};
    ASSERT_EQ(tcgetattr(pty.port, &t), 0);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE)) | CS7 | PARENB | CSTOPB | CRTSCTS;
    t.c_iflag |= ICRNL | IXON | IXOFF;
    t.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(tcsetattr(pty.port, TCSANOW, &t), 0);

    ASSERT_TRUE(serialOpen(COM5));
    ASSERT_EQ(tcgetattr(pty.port, &t), 0);
    EXPECT_EQ(cfgetispeed(&t), speed_t(B115200));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB));
    // CRTSCTS was set before the open and must survive it, while the other changed settings are
    // overwritten.
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (ICRNL | IXON | IXOFF));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
}

TEST_F(SerialPort, OpenAndCloseInOddOrders) {
    serialClose();  // nothing open: nothing happens
    serialWrite(reinterpret_cast<const uint8_t*>("x"), 1);
    EXPECT_TRUE(pty.receive(1, 100ms).empty());

    ASSERT_TRUE(serialOpen(COM5));
    // A null path is turned down before the open port is touched; a path that merely fails to open
    // costs the old port, as the COM7 step shows.
    EXPECT_FALSE(serialOpen(nullptr));
    EXPECT_TRUE(serialIsOpen()) << "a null path leaves the open port open";

    EXPECT_FALSE(serialOpen("\\\\.\\COM7"));
    EXPECT_FALSE(serialIsOpen()) << "the old port is closed even when the new one fails";
    ASSERT_TRUE(serialOpen(COM5)) << "and it was really let go";
}

TEST_F(SerialPort, WritesReachTheReaderByteForByte) {
    ASSERT_TRUE(serialOpen(COM5));
    cfgSendRequest();
    // The header is ten bytes: four of magic, version 0, the type, the CRC with its high byte
    // first, then a two-byte length, here zero.
    EXPECT_EQ(pty.receive(10),
              (std::vector<uint8_t>{0x51, 0x4B, 0x4E, 0x52, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00}));

    std::vector<uint8_t> record(157);
    // The values wrap from 0xFF to 0x00 at index 128, so 0x11 (XON) falls at index 145 and 0x13
    // (XOFF) at 147. Software flow control left on would swallow them.
    for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(0x80 + i);  // incl. 0x11, 0x13
    cfgSendFrame(record.data(), int(record.size()));
    EXPECT_EQ(pty.receive(167), readerFrame(0, CFG_SET, record));

    cfgSendFrame(record.data(), 191);  // beyond the send area: nothing goes out
    EXPECT_TRUE(pty.receive(1, 100ms).empty());
}

// The expected list also fixes the order: opening a second port tells the first one's close before
// the new open. The second serialClose finds nothing open and tells nothing.
TEST_F(SerialPort, OpensAndClosesAreToldWithThePortsName) {
    using Told = std::pair<CfgDiagKind, std::string>;
    std::vector<Told> told;
    {
        RecordingDiagSink sink;
        EXPECT_FALSE(serialOpen("COM7"));
        ASSERT_TRUE(serialOpen(COM5));
        ASSERT_TRUE(serialOpen(pty.path.c_str()));  // closes COM5 first
        serialClose();
        serialClose();
        for (const SeenDiag& e : sink.seen()) {
            told.push_back({e.kind, e.port});
            EXPECT_TRUE(e.bytes.empty());
        }
        // The recorded list stays readable after the sink is taken out, so an unchanged count
        // proves that this open and close were not recorded.
        cfgDiagInstall(nullptr);
        ASSERT_TRUE(serialOpen(COM5));
        serialClose();
        EXPECT_EQ(sink.seen().size(), told.size()) << "told with no sink installed";
    }
    EXPECT_EQ(told, (std::vector<Told>{{CfgDiagKind::PortOpenFailed, "COM7"},
                                       {CfgDiagKind::PortOpened, "COM5"},
                                       {CfgDiagKind::PortClosed, "COM5"},
                                       {CfgDiagKind::PortOpened, pty.path},
                                       {CfgDiagKind::PortClosed, pty.path}}));
}

TEST_F(SerialPort, SentRecordIsToldWithItsPasswordsStarredWhileTheWireCarriesThem) {
    RecordingDiagSink sink;
    cfgSendRequest();  // no port open: nothing written, nothing told
    ASSERT_TRUE(serialOpen(COM5));
    // Drops the event of the open, so that the two sends are all that is left to count.
    sink.clear();
    const std::vector<uint8_t> record = recordWith(CFG_RECORD_WIFI, "dev-secret", "wifi-secret");
    cfgSendFrame(record.data(), int(record.size()));
    const std::vector<uint8_t> wire = readerFrame(0, CFG_SET, record);
    EXPECT_EQ(pty.receive(wire.size()), wire);
    cfgSendRequest();
    EXPECT_EQ(pty.receive(10), readerFrame(0, CFG_GET_INFO, {}));

    const auto seen = sink.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, CfgDiagKind::Sent);
    EXPECT_EQ(seen[0].port, "COM5");
    EXPECT_EQ(seen[0].type, CFG_SET);
    std::vector<uint8_t> shown = wire;
    // The full width of both fields is starred, not just the characters in use, so the password's
    // length does not show either.
    std::fill_n(shown.begin() + CFG_HEADER_SIZE + REC_DEVICE_PASSWORD, CFG_TEXT_FIELD, '*');
    std::fill_n(shown.begin() + CFG_HEADER_SIZE + REC_WIFI_PASSWORD, CFG_TEXT_FIELD, '*');
    // The told frame carries a CRC that fits its starred bytes, not the one that went over the
    // wire. It covers everything from the length field at offset 8 on.
    const uint16_t crc = cfgCrc16(shown.data() + 8, shown.size() - 8);
    shown[6] = uint8_t(crc >> 8);
    shown[7] = uint8_t(crc);
    EXPECT_EQ(seen[0].bytes, shown);
    EXPECT_EQ(seen[1].kind, CfgDiagKind::Sent);
    EXPECT_EQ(seen[1].bytes, readerFrame(0, CFG_GET_INFO, {}));
}

TEST_F(SerialPort, WriteToAStalledReaderGivesUpWithinItsBound) {
    ASSERT_TRUE(serialOpen(COM5));
    const std::vector<uint8_t> frame(190, 0x55);
    // Nobody reads the far end: the line fills, then each write waits about 1 s.
    bool stalled = false;
    // Each frame is 200 bytes with its header, so the loop offers at most 1,000,000 bytes before
    // it gives up on seeing a stall. Writes that still fit return at once; the first that takes
    // 900 ms or more ends the loop.
    for (int i = 0; i < 5000 && !stalled; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        cfgSendFrame(frame.data(), int(frame.size()));
        const auto took = std::chrono::steady_clock::now() - t0;
        ASSERT_LT(took, 2s);
        stalled = took >= 900ms;
    }
    EXPECT_TRUE(stalled);
}

// The whole link: read thread and frame thread over the pty.
class SerialLink : public SerialPort {
  protected:
    // The base SetUp runs first because it resets the link, which must not happen under running
    // threads.
    void SetUp() override {
        SerialPort::SetUp();
        cfgSetLinkEvents(&side);
        readThread = std::thread(serialReadThreadRun, std::cref(stop));
        frameThread = std::thread(cfgFrameThreadRun, std::cref(stop));
    }
    // Both threads must be joined before the base TearDown resets the link they work on, and
    // before side and stop are destroyed. Destroying a thread that is still joinable would end the
    // whole process.
    void TearDown() override {
        serialClose();
        stop = true;
        readThread.join();
        frameThread.join();
        SerialPort::TearDown();
    }
    RecordingLinkEvents side;
    std::atomic<bool> stop{false};
    std::thread readThread, frameThread;
};

TEST_F(SerialLink, InfoRequestAnsweredThenConfigurationWritten) {
    ASSERT_TRUE(serialOpen(COM5));
    cfgSendRequest();
    EXPECT_EQ(cfgReplyTicksLeft(), CFG_REPLY_TICKS);
    ASSERT_EQ(pty.receive(10).size(), 10u);

    // Every byte value, CR, LF, XON and XOFF included, crosses unchanged.
    std::vector<uint8_t> payload = infoPayload(3, 157);
    // Offset 17 is where the record starts, so record byte i holds the value i and the payload is
    // 273 bytes long.
    payload.resize(17 + 256);
    for (int i = 0; i < 256; ++i) payload[17 + i] = uint8_t(i);
    pty.send(readerFrame(2, CFG_INFO, payload));
    // The event is recorded on the frame thread. The checks below do not wait any further, so the
    // link has to end the reply wait and close the port before it tells the event.
    ASSERT_TRUE(side.waitForCalls(1));
    const auto calls = side.calls();
    ASSERT_EQ(calls[0].what, "deviceInfo");
    EXPECT_EQ(calls[0].info.portName, "COM5") << "the port the reply came from";
    EXPECT_EQ(calls[0].info.payloadLength, payload.size());
    EXPECT_EQ(0, std::memcmp(calls[0].info.payload, payload.data(), payload.size()));
    EXPECT_EQ(cfgReplyTicksLeft(), 0);
    EXPECT_FALSE(serialIsOpen()) << "the reply closes the port";

    // The page opens the port again and writes.
    ASSERT_TRUE(serialOpen(COM5));
    // The whole record is XOFF, which would stall the line if it were taken as flow control. With
    // the header 103 bytes cross.
    const std::vector<uint8_t> record(93, 0x13);
    cfgSendFrame(record.data(), int(record.size()));
    EXPECT_EQ(cfgReplyTicksLeft(), CFG_REPLY_TICKS);
    EXPECT_EQ(pty.receive(103), readerFrame(0, CFG_SET, record));
    pty.send(readerFrame(2, CFG_SET_ACK, {}));
    ASSERT_TRUE(side.waitForCalls(2));
    EXPECT_EQ(side.calls()[1].what, "setAcknowledged");
    EXPECT_EQ(cfgReplyTicksLeft(), 0);
    EXPECT_TRUE(serialIsOpen()) << "the port stays open after a write";
}

// No request is sent first: a frame is judged by its version whether or not something waits for
// it. Version 0 gets the message in place of the device information.
TEST_F(SerialLink, OldReaderIsToldAndItsPortLeftToTheFrontEnd) {
    ASSERT_TRUE(serialOpen(COM5));
    pty.send(readerFrame(0, CFG_INFO, infoPayload(1)));
    ASSERT_TRUE(side.waitForCalls(1));
    EXPECT_EQ(side.kinds(), (std::vector<std::string>{"readerTooOld"}));
    EXPECT_TRUE(serialIsOpen()) << "closing is the page's job here";
}

TEST_F(SerialLink, CloseWhileTheReadThreadWaitsIsPromptAndTheLinkRecovers) {
    // Repeated rounds let the close meet the read thread at different points of its wait.
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(serialOpen(COM5));
        const auto t0 = std::chrono::steady_clock::now();
        serialClose();
        ASSERT_LT(std::chrono::steady_clock::now() - t0, 1s);
    }
    ASSERT_TRUE(serialOpen(COM5));
    // Version 1 is the lowest taken, and the acknowledgement is told although nothing was written.
    // Its arrival shows that the read thread picked up the newly opened port.
    pty.send(readerFrame(1, CFG_SET_ACK, {}));
    ASSERT_TRUE(side.waitForCalls(1));
}

}  // namespace
