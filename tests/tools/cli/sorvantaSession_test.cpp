// sorvanta-cli's link session against the simulated reader's state machine
// on the far end of a pty: the real read and frame threads, real waits.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cfg/link/ptyPair_posix.h"
#include "configRecord.h"
#include "simSerialReader.h"
#include "sorvantaSession.h"

namespace {

using namespace std::chrono_literals;

// Runs a simulated reader on the pty's reader end until destroyed.
class PeerReader {
  public:
    // The thread keeps a reference to pty, so the PtyPair must outlive this object; the tests
    // declare it first. Log lines come from the peer thread through log().
    PeerReader(const PtyPair& pty, int kind, uint8_t version, bool silent)
        : reader_(kind, version, silent, [this](const std::string& l) { log(l); }),
          thread_([this, &pty] { run(pty.reader); }) {}
    ~PeerReader() {
        // The flag has to be set before the join, or run() would never leave its loop. The wait is
        // short because run() looks at the flag again after each poll of at most 20 ms.
        stop_ = true;
        thread_.join();
    }
    // Returns a copy taken under the lock, since the peer thread may append while the test reads.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> hold(mu_);
        return lines_;
    }

  private:
    void log(const std::string& l) {
        std::lock_guard<std::mutex> hold(mu_);
        lines_.push_back(l);
    }
    void run(int fd) {
        std::vector<uint8_t> out;
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
            uint8_t buf[256];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) continue;
            reader_.onBytes(buf, size_t(n), out);
            // The answer goes out in one write; a short one is noted among the reader's own lines
            // and not retried.
            if (!out.empty() && write(fd, out.data(), out.size()) != ssize_t(out.size()))
                log("short write");
            out.clear();
        }
    }
    std::mutex mu_;
    std::vector<std::string> lines_;
    SimSerialReader reader_;  // used by the peer thread only
    std::atomic<bool> stop_{false};
    // Must stay the last member: members are built in declaration order, and the thread uses all
    // the others as soon as it starts.
    std::thread thread_;
};

TEST(SorvantaSession, ReadsTheInfoAndWritesARecordOfEachKind) {
    for (int kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        PeerReader peer(pty, kind, 2, false);
        LinkSession session;

        DeviceInfo info;
        ASSERT_EQ(session.readInfo(pty.path, &info), LinkResult::Ok);
        EXPECT_EQ(info.kind, uint32_t(kind));
        EXPECT_EQ(info.version, 2u);
        EXPECT_EQ(info.payloadLength, 17 + cfgRecordSize(kind));

        std::vector<uint8_t> rec(cfgRecordSize(kind), 0);
        // All other bytes stay zero, so the reader should report connect mode 0 and a name of the
        // single letter Z.
        rec[REC_DEVICE_NAME] = 'Z';
        ASSERT_EQ(session.writeRecord(pty.path, rec.data(), rec.size()), LinkResult::Ok);
        const auto lines = peer.lines();
        ASSERT_FALSE(lines.empty());
        // rfind(prefix, 0) == 0 means "starts with"; the rest of the line differs by kind and is
        // not compared.
        EXPECT_EQ(lines.back().rfind("set connectMode=0 deviceName=\"Z\"", 0), 0u) << lines.back();
    }
}

TEST(SorvantaSession, ReportsWhatThePagesReport) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    LinkSession session;
    DeviceInfo info;
    {
        // Each reader lives in its own block, so its thread is joined before the next one starts
        // reading the same pty.
        PeerReader old(pty, 1, 0, false);
        EXPECT_EQ(session.readInfo(pty.path, &info), LinkResult::OldReader);
    }
    {
        PeerReader silent(pty, 1, 2, true);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(session.readInfo(pty.path, &info, 300ms), LinkResult::NoAnswer);
        // Guards against a NoAnswer given early: the session has to use up the whole 300 ms it was
        // allowed.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
        const uint8_t rec[93] = {};
        EXPECT_EQ(session.writeRecord(pty.path, rec, sizeof rec, 300ms), LinkResult::NoAnswer);
    }
    EXPECT_EQ(session.readInfo("/nonexistent/port", &info), LinkResult::OpenFailed);
    EXPECT_STREQ(linkResultText(LinkResult::NoAnswer), "不能和设备正常通信，请检查设备是否上电");
}

}  // namespace
