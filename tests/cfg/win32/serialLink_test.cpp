// The Win32 COM port backend under Wine: two COM ports joined by a pty pair
// (tests/win32/comPair.sh names them in SERIAL_TEST_PORT and SERIAL_TEST_PEER).
// The tool's side goes through serial_win32.cpp; the far side is a plain
// handle of the test's own, or readersim serial's Win32 port.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cfgFrameThread.h"
#include "cfgRxBuffer.h"
#include "serial.h"
#include "serialPath.h"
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

  private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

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

}  // namespace
