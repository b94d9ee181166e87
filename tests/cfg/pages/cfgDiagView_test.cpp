/*
 * Feeds made-up reader link events to the diagnostic view and checks what comes out: the counters
 * and advice, the columns of each row, and the frames written to a capture file. Events reach the
 * log either directly through cfgDiagViewTake or through cfgDiagTell, which gets there only while
 * the source is attached. The log and the installed sink are shared by the whole program, so the
 * fixture empties the log before each test, and a test that installs a sink has to take it out
 * again.
 */
#include "cfgDiagView.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "diagCapture.h"
#include "fileText.h"
#include "pcapFormat.h"

namespace {

// Byte 5, here 0x02, is the one event() hands on as the type; the eight bytes in all are the "8"
// in the length column.
const uint8_t kFrame[] = {0xA5, 0x5A, 0, 7, 0, 0x02, 0x11, 0x22};

// The type is taken only from a frame longer than five bytes. The two-byte piece used below gets
// type 0, and so does a port event, whose null bytes are tested before they are read.
CfgDiagEvent event(CfgDiagKind k, const uint8_t* bytes = kFrame, size_t len = sizeof kFrame) {
    return CfgDiagEvent{2'000'000, k, "COM7", bytes, len, bytes && len > 5 ? bytes[5] : uint8_t(0)};
}

class CfgDiagView : public ::testing::Test {
  protected:
    void SetUp() override { cfgDiagLog().clear(); }
    std::string advice() { return cfgDiagSource().advice(cfgDiagLog()); }
    std::string counters() { return cfgDiagSource().counters(cfgDiagLog()); }
};

// Advice is asked again as events arrive, because a later one replaces what an earlier one called
// for: a good reply empties it, a failed open fills it again. The port count ends at 3 from one
// open, one failed open and one close.
TEST_F(CfgDiagView, CountersAndAdviceFollowTheLink) {
    EXPECT_EQ(advice(), "尚未收到读卡器的任何数据。");
    cfgDiagViewTake(event(CfgDiagKind::PortOpened, nullptr, 0));
    cfgDiagViewTake(event(CfgDiagKind::Sent));
    cfgDiagViewTake(event(CfgDiagKind::BadCrc));
    EXPECT_EQ(advice(), "收到的数据帧校验错误：请检查串口线和读卡器的串口设置。");
    cfgDiagViewTake(event(CfgDiagKind::Dropped, kFrame, 2));
    EXPECT_EQ(advice(), "收到无法识别的数据：请确认串口连接的是读卡器的配置口。");
    cfgDiagViewTake(event(CfgDiagKind::LateReply));
    EXPECT_NE(advice(), "");
    cfgDiagViewTake(event(CfgDiagKind::Received));
    EXPECT_EQ(advice(), "");
    cfgDiagViewTake(event(CfgDiagKind::PortOpenFailed, nullptr, 0));
    EXPECT_EQ(advice(), "无法打开串口 COM7：请确认串口存在且没有被其他程序占用。");
    cfgDiagViewTake(event(CfgDiagKind::PortClosed, nullptr, 0));
    EXPECT_EQ(counters(), "发送 1　接收 1　迟到 1\r\n校验错误 1　丢弃 1　串口事件 3");
}

TEST_F(CfgDiagView, LineTextsOfEachKind) {
    cfgDiagViewTake(event(CfgDiagKind::Sent));
    cfgDiagViewTake(event(CfgDiagKind::BadCrc));
    // Six bytes are enough for event() to set type 0x02, yet the row expected below has an empty
    // type column: bytes that were not recognised get no type name.
    cfgDiagViewTake(event(CfgDiagKind::Dropped, kFrame, 6));
    cfgDiagViewTake(event(CfgDiagKind::PortOpened, nullptr, 0));
    cfgDiagViewTake(event(CfgDiagKind::ShortInfo));
    // Column 0 is left out of the comparison; the rows are checked from the direction on.
    auto tail = [](int row) {
        const std::vector<std::string> c = cfgDiagLog().columns(row);
        return std::vector<std::string>(c.begin() + 1, c.end());
    };
    using Row = std::vector<std::string>;
    const std::string type = cfgDiagTypeName(0x02);
    EXPECT_EQ(tail(0), (Row{"发", "COM7", type, "8", "已发送"}));
    EXPECT_EQ(tail(1), (Row{"收", "COM7", type, "8", "丢弃：校验错误"}));
    EXPECT_EQ(tail(2), (Row{"收", "COM7", "", "6", "丢弃：无法识别的数据"}));
    EXPECT_EQ(tail(3), (Row{"", "COM7", "", "0", "打开串口"}));
    EXPECT_EQ(tail(4), (Row{"收", "COM7", type, "8", "丢弃：设备信息太短，没有读卡器类型"}));
    DiagEvent e;
    ASSERT_TRUE(cfgDiagLog().event(1, &e));
    EXPECT_EQ(e.text, "COM7");
    EXPECT_EQ(e.code, int(CfgDiagKind::BadCrc));
    EXPECT_EQ(e.bytes.size(), sizeof kFrame);
}

TEST_F(CfgDiagView, AttachInstallsTheSinkAndDetachRemovesIt) {
    cfgDiagSource().attach();
    EXPECT_TRUE(cfgDiagOn());
    cfgDiagTell(event(CfgDiagKind::BadCrc));
    cfgDiagSource().detach();
    EXPECT_FALSE(cfgDiagOn());
    // Told after the detach, so the count below stays at 1.
    cfgDiagTell(event(CfgDiagKind::BadCrc));
    EXPECT_EQ(cfgDiagLog().count(int(CfgDiagKind::BadCrc)), 1u);
}

// Counts from program start and is not reset; only the test below adds to it.
int eventsBefore = 0;
void eventBefore(const CfgDiagEvent&) { ++eventsBefore; }

TEST_F(CfgDiagView, ASinkInstalledBeforeKeepsBeingTold) {
    const CfgDiagSink earlier = {eventBefore};
    cfgDiagInstall(&earlier);
    cfgDiagSource().attach();
    // A second attach must neither log an event twice nor make the view its own predecessor. One
    // event told while attached gives one log entry, and the detach still brings back the earlier
    // sink.
    cfgDiagSource().attach();
    cfgDiagTell(event(CfgDiagKind::Sent));
    cfgDiagSource().detach();
    EXPECT_EQ(cfgDiagInstalled(), &earlier);
    cfgDiagTell(event(CfgDiagKind::Sent));
    // The earlier sink is a local variable, so it has to be uninstalled before the test returns.
    cfgDiagInstall(nullptr);
    EXPECT_EQ(cfgDiagLog().count(int(CfgDiagKind::Sent)), 1u);
    EXPECT_EQ(eventsBefore, 2);
}

}  // namespace

namespace {

TEST_F(CfgDiagView, SavedCaptureHoldsTheFramesWithTheirDirection) {
    cfgDiagViewTake(event(CfgDiagKind::PortOpened, nullptr, 0));
    cfgDiagViewTake(event(CfgDiagKind::Sent));
    cfgDiagViewTake(event(CfgDiagKind::BadCrc));
    // The process ID in the name keeps test programs running at the same time from writing to one
    // file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("cfgdiag-" + std::to_string(getpid()) + ".pcap");
    std::string error;
    ASSERT_TRUE(diagCaptureSave(cfgDiagSource(), file, &error)) << error;
    const std::string bytes = fileText(file);
    // Removed before the contents are checked, so a failed check leaves no file behind.
    std::filesystem::remove(file);
    uint32_t link = 0;
    std::vector<PcapPacket> packets;
    ASSERT_TRUE(pcapParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &link,
                          &packets, &error));
    EXPECT_EQ(link, PCAP_LINKTYPE_USER0);
    ASSERT_EQ(packets.size(), 2u) << "the port's events are not written";
    // Four bytes stand before each frame: 0 0 0 0 for the sent one, 1 1 0 0 for the received one
    // with the bad checksum. With the eight frame bytes each packet holds 12.
    std::vector<uint8_t> sent{0, 0, 0, 0}, bad{1, 1, 0, 0};
    sent.insert(sent.end(), kFrame, kFrame + sizeof kFrame);
    bad.insert(bad.end(), kFrame, kFrame + sizeof kFrame);
    EXPECT_EQ(packets[0].data, sent);
    EXPECT_EQ(packets[1].data, bad);
    EXPECT_EQ(packets[1].timeUs, 2'000'000);
}

}  // namespace
