/*
 * Drives the capture writer inside a temporary folder and mostly judges it by the bytes on disk,
 * read back with the pcap parser while the capture may still be open. A capture goes from open,
 * which writes the file header, through appends to close, or to a stop when a write fails; after
 * either end, further appends answer Off. Two tests rely on POSIX modes and resource limits and
 * are left out on Windows.
 */
#include "captureFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fileText.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class Capture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name keeps the folders of different tests apart. Leftovers of a run that
        // ended before TearDown are cleared first, since one test counts the folder's entries.
        dir = fs::temp_directory_path() /
              ("capture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code form reports a failed removal without throwing, so cleanup does not fail
        // a test.
        fs::remove_all(dir, ignored);
    }
    // The file as a reader sees it now.
    std::vector<PcapPacket> read(const fs::path& p, uint32_t* link = nullptr) {
        const std::string bytes = fileText(p);
        std::vector<PcapPacket> packets;
        std::string error;
        uint32_t l = 0;
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(pcapParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &l,
                              &packets, &error))
            << error;
        if (link) *link = l;
        return packets;
    }
    fs::path dir;
};

// Each record is on disk as soon as append returns, with the file still open:
// a program killed there leaves a whole capture.
TEST_F(Capture, EachRecordIsInTheFileWhenAppendReturns) {
    const fs::path file = dir / u8"抓包 net.pcap";
    std::ofstream(file) << "an older file, replaced";
    CaptureFile c;
    std::string error;
    ASSERT_TRUE(c.open(file, PCAP_LINKTYPE_IPV4, &error)) << error;
    uint32_t link = 0;
    // open has already put the header on disk: the file parses, with its link type and no packets.
    EXPECT_TRUE(read(file, &link).empty());
    EXPECT_EQ(link, PCAP_LINKTYPE_IPV4);
    for (uint8_t i = 1; i <= 3; ++i) {
        const Bytes data(i * 7u, i);
        // Lengths 7, 14 and 21 and times such as 2000002 (2 s and 2 us) differ per record, so a
        // stale or misplaced record would show.
        ASSERT_EQ(c.append(1000000 * i + i, data.data(), data.size(), &error),
                  CaptureWrite::Written);
        const std::vector<PcapPacket> now = read(file);
        ASSERT_EQ(now.size(), i);
        EXPECT_EQ(now.back().timeUs, 1000000 * i + i);
        EXPECT_EQ(now.back().data, data);
    }
    // One entry: replacing the older file left no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    c.close();
    EXPECT_EQ(c.append(0, nullptr, 0, &error), CaptureWrite::Off);
    EXPECT_EQ(read(file).size(), 3u);
}

TEST_F(Capture, SavedWholeOrNotAtAll) {
    const std::vector<PcapPacket> packets = {{5, {1, 2}}, {6, {}}, {7, Bytes(300, 9)}};
    std::string error;
    const fs::path file = dir / "serial.pcap";
    ASSERT_TRUE(captureSave(file, PCAP_LINKTYPE_USER0, packets, &error)) << error;
    uint32_t link = 0;
    const std::vector<PcapPacket> back = read(file, &link);
    EXPECT_EQ(link, PCAP_LINKTYPE_USER0);
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].timeUs, packets[i].timeUs);
        EXPECT_EQ(back[i].data, packets[i].data);
    }
    // A missing parent folder is an error for both ways of writing, and neither creates it.
    EXPECT_FALSE(captureSave(dir / "missing" / "x.pcap", PCAP_LINKTYPE_USER0, packets, &error));
    CaptureFile c;
    EXPECT_FALSE(c.open(dir / "missing" / "x.pcap", PCAP_LINKTYPE_USER0, &error));
    EXPECT_NE(error.find("x.pcap"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

#ifndef _WIN32
TEST_F(Capture, ReplacedFileKeepsItsPermissions) {
    const fs::path file = dir / "kept.pcap";
    std::ofstream(file) << "old";
    // 0604 gives others a right that the group lacks, which a common umask does not produce, so
    // finding it again means it came from the old file.
    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    CaptureFile c;
    std::string error;
    ASSERT_TRUE(c.open(file, PCAP_LINKTYPE_IPV4, &error)) << error;
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
}

// A write that fails stops the capture once, with a reason, and leaves the
// records before it readable.
TEST_F(Capture, WriteFailureStopsTheCapture) {
    const fs::path file = dir / "full.pcap";
    CaptureFile c;
    std::string error;
    ASSERT_TRUE(c.open(file, PCAP_LINKTYPE_IPV4, &error)) << error;
    rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write returns an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowering just the soft limit lets it be raised again without privilege. The 24-byte header
    // and two records of 16 + 20 end at byte 96; the third would end at 132.
    small.rlim_cur = 100;  // the header and two records of 20 bytes
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Bytes data(20, 0x42);
    CaptureWrite results[4];
    std::string errors[4];
    // Results are stored now and judged once the limit and handler are back, because a failure
    // message going to a redirected output would meet the same limit.
    for (int i = 0; i < 4; ++i) results[i] = c.append(i, data.data(), data.size(), &errors[i]);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(results[0], CaptureWrite::Written);
    EXPECT_EQ(results[1], CaptureWrite::Written);
    EXPECT_EQ(results[2], CaptureWrite::Stopped);
    EXPECT_EQ(results[3], CaptureWrite::Off);
    EXPECT_NE(errors[2].find("full.pcap"), std::string::npos) << errors[2];
    EXPECT_NE(errors[2].find("stops"), std::string::npos) << errors[2];
    // Whatever part of the third record fitted below the limit is an incomplete tail, which the
    // parser drops.
    EXPECT_EQ(read(file).size(), 2u);
}
#endif

}  // namespace
