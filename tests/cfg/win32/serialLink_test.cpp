// The Win32 COM port backend under Wine: two COM ports joined by a pty pair
// (tests/win32/comPair.sh names them in SERIAL_TEST_PORT and SERIAL_TEST_PEER).
// The tool's side goes through serial_win32.cpp; the far side is a plain
// handle of the test's own, or readersim serial's Win32 port. The line's
// settings are read back after a program that left the port in another state,
// frames full of XON and XOFF cross it, and a write to a reader that does not
// read gives up within its bound.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cfg/link/cfgTestFrames.h"
#include "cfg/link/recordingLinkEvents.h"
#include "cfgFrame.h"
#include "cfgFrameThread.h"
#include "cfgRxBuffer.h"
#include "cfgSend.h"
#include "serial.h"
#include "serialPath.h"
#include "serialPorts.h"
#include "serial_win32.h"
#include "simSerial.h"
#include "sorvantaSession.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

std::string envPort(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The far end of the line: reads return after 50 ms without data.
class Peer {
  public:
    explicit Peer(const std::string& name) {
        const std::string path = "\\\\.\\" + name;
        h_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
        if (h_ == INVALID_HANDLE_VALUE) return;
        COMMTIMEOUTS t{};
        t.ReadIntervalTimeout = MAXDWORD;
        t.ReadTotalTimeoutMultiplier = MAXDWORD;
        t.ReadTotalTimeoutConstant = 50;
        t.WriteTotalTimeoutConstant = 1000;
        SetCommTimeouts(h_, &t);
        PurgeComm(h_, PURGE_RXCLEAR | PURGE_TXCLEAR);
    }
    ~Peer() {
        if (ok()) CloseHandle(h_);
    }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    bool send(const Bytes& b) {
        DWORD n = 0;
        return WriteFile(h_, b.data(), DWORD(b.size()), &n, nullptr) && n == b.size();
    }
    Bytes readSome() {
        uint8_t buf[512];
        DWORD n = 0;
        if (!ReadFile(h_, buf, sizeof buf, &n, nullptr)) return {};
        return Bytes(buf, buf + n);
    }
    Bytes receive(size_t count, std::chrono::milliseconds bound = 5s) {
        Bytes got;
        const auto end = std::chrono::steady_clock::now() + bound;
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            const Bytes b = readSome();
            got.insert(got.end(), b.begin(), b.end());
        }
        return got;
    }
    // Reads until the line has been quiet for 300 ms; the bytes read.
    size_t drain(std::chrono::milliseconds bound = 30s) {
        size_t n = 0;
        const auto end = std::chrono::steady_clock::now() + bound;
        auto quietSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end) {
            const size_t got = readSome().size();
            const auto now = std::chrono::steady_clock::now();
            if (got > 0) quietSince = now;
            if (now - quietSince >= 300ms) break;
            n += got;
        }
        return n;
    }

  private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// What a program that used the port before may leave set: another speed and
// frame, software flow control, bytes replaced or dropped. The settings as the
// driver kept them.
DCB leaveOtherSettings(const std::string& path) {
    DCB kept{};
    kept.DCBlength = sizeof kept;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return kept;
    DCB d{};
    d.DCBlength = sizeof d;
    GetCommState(h, &d);
    d.BaudRate = CBR_9600;
    d.ByteSize = 7;
    d.Parity = EVENPARITY;
    d.StopBits = TWOSTOPBITS;
    d.fParity = TRUE;
    d.fOutX = TRUE;
    d.fInX = TRUE;
    d.XonChar = 0x11;
    d.XoffChar = 0x13;
    d.fErrorChar = TRUE;
    d.ErrorChar = '?';
    d.fNull = TRUE;
    d.fAbortOnError = TRUE;
    SetCommState(h, &d);
    GetCommState(h, &kept);
    CloseHandle(h);
    return kept;
}

class SerialWin32 : public ::testing::Test {
  protected:
    void SetUp() override {
        port = envPort("SERIAL_TEST_PORT");
        peerName = envPort("SERIAL_TEST_PEER");
        if (port.empty() || peerName.empty())
            GTEST_SKIP() << "needs two joined COM ports (tests/win32/comPair.sh)";
        cfgLinkReset();
        path = "\\\\.\\" + port;
    }
    void TearDown() override {
        serialClose();
        cfgLinkReset();
    }
    std::string port, peerName, path;
};

TEST_F(SerialWin32, OpenProbeAndClose) {
    const uint32_t mask = serialProbePorts();
    EXPECT_NE(mask & (1u << (serialComNumber(port.c_str()) - 1)), 0u);
    EXPECT_NE(mask & (1u << (serialComNumber(peerName.c_str()) - 1)), 0u);

    ASSERT_TRUE(serialOpen(path.c_str()));
    EXPECT_FALSE(serialOpen(nullptr));
    EXPECT_TRUE(serialIsOpen()) << "a null path leaves the open port open";
    EXPECT_FALSE(serialOpen("\\\\.\\COM40"));
    EXPECT_FALSE(serialIsOpen()) << "the open port was closed before the failed open";
    serialClose();  // nothing open: nothing happens
    serialWrite(reinterpret_cast<const uint8_t*>("x"), 1);
}

// The port list: whatever the SERIALCOMM key names (COM33 and up too), and
// the ports the probe finds besides (Wine's links made after its start, as
// the test's pair is), each once, by number.
TEST_F(SerialWin32, PortListJoinsTheRegistryAndTheProbe) {
    const std::vector<SerialPortEntry> ports = serialListPorts();
    const auto count = [&](const std::string& name, const std::string& device) {
        return std::count_if(ports.begin(), ports.end(), [&](const SerialPortEntry& p) {
            return p.name == name && (device.empty() || p.device == device);
        });
    };
    EXPECT_EQ(count(port, ""), 1);
    EXPECT_EQ(count(peerName, ""), 1);
    for (size_t i = 1; i < ports.size(); ++i)
        EXPECT_LT(serialComNumber(ports[i - 1].name.c_str()),
                  serialComNumber(ports[i].name.c_str()));

    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    char device[256];
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD deviceSize = sizeof device, nameSize = sizeof name, type = 0;
        if (RegEnumValueA(key, i, device, &deviceSize, nullptr, &type,
                          reinterpret_cast<BYTE*>(name), &nameSize) != ERROR_SUCCESS)
            break;
        if (type == REG_SZ) {
            EXPECT_EQ(count(name, device), 1) << name << " " << device;
        }
    }
    RegCloseKey(key);
}

TEST_F(SerialWin32, EveryByteValueBothWays) {
    Peer peer(peerName);
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(serialOpen(path.c_str()));
    std::atomic<bool> stop{false};
    std::promise<void> ended;
    std::thread reader([&] {
        serialReadThreadRun(stop);
        ended.set_value();
    });

    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
    serialWrite(all.data(), int(all.size()));
    EXPECT_EQ(peer.receive(256), all);

    ASSERT_TRUE(peer.send(all));
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (cfgRxFill() < 256 && std::chrono::steady_clock::now() < end) Sleep(1);
    ASSERT_EQ(cfgRxFill(), 256);
    EXPECT_EQ(Bytes(cfgRx.data, cfgRx.data + 256), all);

    // The close completes the thread's pending wait for a character.
    stop = true;
    serialClose();
    const bool finished = ended.get_future().wait_for(5s) == std::future_status::ready;
    EXPECT_TRUE(finished) << "the read thread did not end after the close";
    if (finished)
        reader.join();
    else
        reader.detach();
}

// The whole link: sorvanta-cli's session against readersim serial's loop on
// the far port.
TEST_F(SerialWin32, SessionAgainstTheSimulatedReader) {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::string> lines;
    auto log = [&](const std::string& l) {
        std::lock_guard<std::mutex> hold(mu);
        lines.push_back(l);
        cv.notify_all();
    };
    SimSerialOptions options;
    options.device = peerName;
    options.kind = 3;
    std::atomic<bool> stop{false};
    std::thread farEnd([&] { simSerialRun(options, stop, log); });
    {
        std::unique_lock<std::mutex> hold(mu);
        ASSERT_TRUE(cv.wait_for(hold, 5s, [&] { return !lines.empty(); }));
        ASSERT_EQ(lines.front(), "ready");
    }
    {
        LinkSession session;
        DeviceInfo info;
        EXPECT_EQ(session.readInfo(path, &info), LinkResult::Ok);
        EXPECT_EQ(info.kind, 3u);
        EXPECT_EQ(info.payloadLength, 174u);
        Bytes rec(157, 0);
        rec[1] = 'W';
        EXPECT_EQ(session.writeRecord(path, rec.data(), rec.size()), LinkResult::Ok);
    }
    stop = true;
    farEnd.join();
    std::lock_guard<std::mutex> hold(mu);
    EXPECT_EQ(lines.back().rfind("set connectMode=0 deviceName=\"W\"", 0), 0u) << lines.back();
}

TEST_F(SerialWin32, OpenSetsTheLineWhateverTheLastProgramLeft) {
    const DCB before = leaveOtherSettings(path);
    // The driver keeps at least the speed and the software flow control, or
    // there would be nothing here to undo. (Wine keeps speed, stop bits and
    // XON/XOFF; byte size, parity, error and null replacement it drops.)
    ASSERT_EQ(before.BaudRate, DWORD(CBR_9600));
    ASSERT_TRUE(before.fOutX && before.fInX);

    ASSERT_TRUE(serialOpen(path.c_str()));
    HANDLE h = serialWin32Handle();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB d{};
    d.DCBlength = sizeof d;
    ASSERT_TRUE(GetCommState(h, &d));
    EXPECT_EQ(d.BaudRate, DWORD(CBR_115200));
    EXPECT_EQ(d.ByteSize, 8);
    EXPECT_EQ(d.Parity, NOPARITY);
    EXPECT_EQ(d.StopBits, ONESTOPBIT);
    EXPECT_TRUE(d.fBinary);
    EXPECT_FALSE(d.fParity);
    EXPECT_FALSE(d.fOutX);
    EXPECT_FALSE(d.fInX);
    EXPECT_FALSE(d.fErrorChar);
    EXPECT_FALSE(d.fNull);
    EXPECT_FALSE(d.fAbortOnError);

    COMMTIMEOUTS t{};
    ASSERT_TRUE(GetCommTimeouts(h, &t));
    EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);  // a read returns at once with what came
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 100u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 500u);
    DWORD mask = 0;
    ASSERT_TRUE(GetCommMask(h, &mask));
    EXPECT_EQ(mask, DWORD(EV_RXCHAR));
    // Room for 2048 bytes each way was asked for. Wine's driver keeps queues
    // of its own size (4096) whatever is asked, so only "at least" holds.
    COMMPROP queues{};
    ASSERT_TRUE(GetCommProperties(h, &queues));
    EXPECT_GE(queues.dwCurrentRxQueue, 2048u);
    EXPECT_GE(queues.dwCurrentTxQueue, 2048u);
}

// After a program that left XON/XOFF on, frames of those very bytes cross
// whole both ways, through the read thread and the frame thread.
TEST_F(SerialWin32, FramesOfXonAndXoffCrossWholeAfterAProgramThatUsedThem) {
    ASSERT_TRUE(leaveOtherSettings(path).fOutX);
    Peer peer(peerName);
    ASSERT_TRUE(peer.ok());
    RecordingLinkEvents side;
    cfgSetLinkEvents(&side);
    ASSERT_TRUE(serialOpen(path.c_str()));
    std::atomic<bool> stop{false};
    std::thread reader(serialReadThreadRun, std::cref(stop));
    std::thread frames(cfgFrameThreadRun, std::cref(stop));

    Bytes record(93);
    for (size_t i = 0; i < record.size(); ++i) record[i] = i % 2 ? 0x13 : 0x11;
    cfgSendFrame(record.data(), int(record.size()));
    EXPECT_EQ(peer.receive(103), readerFrame(0, CFG_SET, record));

    Bytes payload = infoPayload(1, 120);
    for (size_t i = 17; i < payload.size(); ++i)
        payload[i] = i % 3 == 0 ? 0x11 : i % 3 == 1 ? 0x13 : uint8_t(i);
    ASSERT_TRUE(peer.send(readerFrame(2, CFG_INFO, payload)));
    const bool delivered = side.waitForCalls(1);

    stop = true;
    serialClose();
    reader.join();
    frames.join();
    ASSERT_TRUE(delivered) << "the reply did not arrive whole";
    const auto calls = side.calls();
    ASSERT_EQ(calls[0].what, "deviceInfo");
    ASSERT_EQ(calls[0].info.payloadLength, payload.size());
    EXPECT_EQ(Bytes(calls[0].info.payload, calls[0].info.payload + payload.size()), payload);
}

// Nobody reads the far end: the line fills, then each write waits its 1000 ms,
// cancels what is left and returns; the port goes on working once the reader
// reads again.
TEST_F(SerialWin32, WriteToAStalledReaderGivesUpWithinItsBoundAndThePortGoesOn) {
    Peer peer(peerName);
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(serialOpen(path.c_str()));
    const Bytes frame(190, 0x55);
    int stalls = 0;
    const auto end = std::chrono::steady_clock::now() + 60s;
    for (int i = 0; i < 10000 && stalls < 2 && std::chrono::steady_clock::now() < end; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        cfgSendFrame(frame.data(), int(frame.size()));
        const auto took = std::chrono::steady_clock::now() - t0;
        ASSERT_LT(took, 2s);
        if (took >= 900ms) ++stalls;
    }
    EXPECT_EQ(stalls, 2) << "the line never filled";

    EXPECT_GT(peer.drain(), 0u);
    cfgSendRequest();
    EXPECT_EQ(peer.receive(10), (Bytes{0x51, 0x4B, 0x4E, 0x52, 0, 1, 0xB0, 0x01, 0, 0}));
    const auto t0 = std::chrono::steady_clock::now();
    serialClose();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
}

}  // namespace
