/*
 * Feeds hand-made frame records to the network diagnostics view and checks what it derives from
 * them: the advice sentence, the counters, the list rows and a saved capture. The tests build
 * records with frame(), hand them to netDiagViewTake() directly or, once the view's sink is
 * attached, through netDiagTellFrame(), and read the result back from netDiagLog() or
 * netDiagSource(). The log and the installed sink are shared by the whole process, so the fixture
 * clears the log before each test, and tests that attach or install a sink take it out again.
 */
#include "netDiagView.h"
#include "netDefaultLink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "diagCapture.h"
#include "fileText.h"
#include "netMessages.h"
#include "pcapFormat.h"

namespace {

// Addresses hold the first octet in the highest byte: 0x7F000001 is shown as 127.0.0.1.
const NetAddr kReader = {0x7F000001, 4099};
const NetAddr kOther = {0x7F000002, 5000};
// Eleven bytes with the type at offset 5. frame() attaches these same bytes whatever type it is
// given, so the record's type field need not match them.
const uint8_t kFrame[] = {'Q', 'K', 'R', 'F', 1, CP_LOGIN_REQ, 0, 0, 0, 0, 0xAA};

NetDiagFrame frame(NetVerdict v, uint8_t type = CP_LOGIN_REQ, NetAddr peer = kReader,
                   bool listening = true) {
    NetDiagFrame f{};
    f.timeUs = 1'000'000;
    // Direction follows from the verdict: Sent is outgoing, every other verdict belongs to
    // something received.
    f.dir = v == NetVerdict::Sent ? NetDiagDir::Out : NetDiagDir::In;
    f.listening = listening;
    f.peer = peer;
    f.localPort = 8800;
    f.bytes = kFrame;
    f.len = sizeof kFrame;
    f.type = type;
    // Which type counts as a tag report depends on the role: CP_TAG_REPORT when listening,
    // TAG_REPORT when dialing. The list test relies on this to have both treated as bulk.
    f.tagReport = type == (listening ? CP_TAG_REPORT : TAG_REPORT);
    f.verdict = v;
    f.name = "";
    return f;
}

class NetDiagView : public ::testing::Test {
  protected:
    void SetUp() override { netDiagLog().clear(); }
    std::string advice() { return netDiagSource().advice(netDiagLog()); }
};

TEST_F(NetDiagView, EachLoginFailureGivesItsAdviceAndALoginClearsIt) {
    NetDiagFrame named = frame(NetVerdict::NameRefused);
    // The hex escape ends at X, which is no hex digit, so the name carries one control byte. The
    // advice must show it as a question mark.
    named.name = "READER\x01X";
    struct {
        NetDiagFrame f;
        std::string advice;
    } cases[] = {
        {named, "读卡器的设备名称是“READER?X”，与本机设置的设备名称不同。"},
        {frame(NetVerdict::AnswerWrongDigest, CP_AUTH_ACK),
         "读卡器的登录应答不符：读卡器的设备密码与本机设置的设备密码不同。"},
        {frame(NetVerdict::AnswerExpired, CP_AUTH_ACK),
         "读卡器的登录应答来得太迟，验证码已过期（10 秒）。"},
        {frame(NetVerdict::LoginRefused, LOGIN_ACK, kReader, false),
         "读卡器拒绝登录：请检查登录设置中的设备名称和设备密码。"},
    };
    for (const auto& c : cases) {
        // An accepted heartbeat comes first, so each failure meets a log that has already received
        // data.
        netDiagViewTake(frame(NetVerdict::Accepted, CP_HEART_BEAT_REQ));
        netDiagViewTake(c.f);
        // Frames that say nothing new keep it.
        netDiagViewTake(frame(NetVerdict::BadCrc));
        netDiagViewTake(frame(NetVerdict::Sent, CP_LOGIN_ACK));
        EXPECT_EQ(advice(), c.advice);
        // The login empties the advice, so the next case cannot pass on text left by this one.
        netDiagViewTake(frame(NetVerdict::LoginAccepted, CP_AUTH_ACK));
        EXPECT_EQ(advice(), "");
    }
    // The dialing role's login: the reader's answer with result 0.
    netDiagViewTake(frame(NetVerdict::LoginRefused, LOGIN_ACK, kReader, false));
    // When dialing, an accepted LOGIN_ACK is what clears the advice; the listening cases above use
    // the LoginAccepted verdict for that.
    netDiagViewTake(frame(NetVerdict::Accepted, LOGIN_ACK, kReader, false));
    EXPECT_EQ(advice(), "");
}

TEST_F(NetDiagView, FramesFromElsewhereNameBothAddresses) {
    // The login has to come first: it fixes the reader address that the advice names second, after
    // the sender of the stray frame.
    netDiagViewTake(frame(NetVerdict::LoginAccepted, CP_AUTH_ACK, kReader));
    netDiagViewTake(frame(NetVerdict::NotFromReader, CP_TAG_REPORT, kOther));
    EXPECT_EQ(advice(), "收到来自 127.0.0.2:5000 的数据，不是已登录的读卡器 127.0.0.1:4099。");
}

TEST_F(NetDiagView, NothingReceivedYetIsSaidQuietly) {
    EXPECT_EQ(advice(), "尚未收到读卡器的任何数据。");
    // An outgoing frame is no sign of life from the reader, so the hint stays. The BadMagic frame
    // below removes it, since even a dropped frame proves that data arrives.
    netDiagViewTake(frame(NetVerdict::Sent, CP_LOGIN_ACK));
    EXPECT_EQ(advice(), "尚未收到读卡器的任何数据。");
    netDiagViewTake(frame(NetVerdict::BadMagic));
    EXPECT_EQ(advice(), "");
}

TEST_F(NetDiagView, CountersNameEveryReasonSeen) {
    netDiagViewTake(frame(NetVerdict::LoginAccepted, CP_AUTH_ACK));
    for (int i = 0; i < 3; ++i) netDiagViewTake(frame(NetVerdict::Accepted, CP_TAG_REPORT));
    netDiagViewTake(frame(NetVerdict::BadCrc));
    netDiagViewTake(frame(NetVerdict::SubstationOver33, CP_TAG_REPORT));
    netDiagViewTake(frame(NetVerdict::SubstationOver33, CP_TAG_REPORT));
    netDiagViewTake(frame(NetVerdict::Sent, CP_LOGIN_ACK));
    netDiagViewTake(frame(NetVerdict::TooLong));
    // Received 8 is 1 login, 3 reports, 1 BadCrc, 2 SubstationOver33 and 1 TooLong. Accepted 4 is
    // the login and the reports; the other 4 are listed by reason. The sent frame stays out of the
    // received total.
    EXPECT_EQ(netDiagSource().counters(netDiagLog()),
              "收到 8　接受 4　发送 1\r\n丢弃或拒绝：校验错误 1，分站号大于33 2，超过一帧 1");
    netDiagLog().clear();
    EXPECT_EQ(netDiagSource().counters(netDiagLog()), "收到 0　接受 0　发送 0\r\n丢弃或拒绝：无");
}

TEST_F(NetDiagView, AcceptedTagReportsAreListedOnlyWhenAskedDroppedOnesAlways) {
    netDiagViewTake(frame(NetVerdict::Accepted, CP_TAG_REPORT));
    netDiagViewTake(frame(NetVerdict::NotLoggedIn, CP_TAG_REPORT));
    netDiagViewTake(frame(NetVerdict::Accepted, TAG_REPORT, kReader, false));
    // The one row is the NotLoggedIn report; the accepted reports of both roles are left out.
    EXPECT_EQ(netDiagLog().size(), 1);
    netDiagLog().setListBulk(true);
    netDiagViewTake(frame(NetVerdict::Accepted, CP_TAG_REPORT));
    // Switching the option on affects later frames alone: the count goes from 1 to 2, and the two
    // reports skipped earlier do not appear.
    EXPECT_EQ(netDiagLog().size(), 2);
    // The log outlives this test, so the option is put back.
    netDiagLog().setListBulk(false);
}

TEST_F(NetDiagView, LineTextsOfAFrame) {
    NetDiagFrame named = frame(NetVerdict::NameRefused);
    named.name = "R1";
    netDiagViewTake(named);
    NetDiagFrame tooShort = frame(NetVerdict::TooShort, 0, kOther);
    // The length decides how much of kFrame is taken: with 3, the event below holds Q, K, R and
    // the row shows 3.
    tooShort.len = 3;
    netDiagViewTake(tooShort);
    const std::vector<std::string> first = netDiagLog().columns(0);
    // Column 0 is left out of the comparison, and for the second row the direction as well. Type 0
    // has no name, so its type column is empty.
    EXPECT_EQ(std::vector<std::string>(first.begin() + 1, first.end()),
              (std::vector<std::string>{"收", "127.0.0.1:4099", "CP_LOGIN_REQ", "11",
                                        "拒绝：设备名称不符（R1）"}));
    const std::vector<std::string> second = netDiagLog().columns(1);
    EXPECT_EQ(std::vector<std::string>(second.begin() + 2, second.end()),
              (std::vector<std::string>{"127.0.0.2:5000", "", "3", "丢弃：不足一帧"}));
    DiagEvent e;
    ASSERT_TRUE(netDiagLog().event(1, &e));
    EXPECT_EQ(e.bytes, std::vector<uint8_t>({'Q', 'K', 'R'}));
    EXPECT_EQ(e.localPort, 8800);
    EXPECT_EQ(e.code, int(NetVerdict::TooShort));
}

TEST_F(NetDiagView, AttachInstallsTheSinkAndDetachRemovesIt) {
    netDiagSource().attach();
    EXPECT_TRUE(netDiagOn());
    netDiagTellFrame(frame(NetVerdict::BadLength));
    netDiagSource().detach();
    EXPECT_FALSE(netDiagOn());
    netDiagTellFrame(frame(NetVerdict::BadLength));
    // The frame told after detach() must not be counted, so one remains of the two.
    EXPECT_EQ(netDiagLog().count(int(NetVerdict::BadLength)), 1u);
}

// A sink installed before (a capture, a trace) is told all along and is back
// alone once the window closes.
int framesBefore = 0, tracesBefore = 0;
void frameBefore(const NetDiagFrame&) { ++framesBefore; }
void traceBefore(const char*) { ++tracesBefore; }

TEST_F(NetDiagView, ASinkInstalledBeforeKeepsBeingTold) {
    const NetDiagSink earlier = {frameBefore, traceBefore};
    netDiagInstall(&earlier);
    netDiagSource().attach();
    netDiagSource().attach();  // opened again: still one of us
    netDiagTellFrame(frame(NetVerdict::BadCrc));
    // The sink installed at this point is the view's own, so the call shows that it passes trace
    // texts on to the earlier one.
    netDiagInstalled()->trace("text");
    netDiagSource().detach();
    EXPECT_EQ(netDiagInstalled(), &earlier);
    netDiagTellFrame(frame(NetVerdict::BadCrc));
    // The sink is installed by address and lives on this test's stack, so it must be removed
    // before the test returns.
    netDiagInstall(nullptr);
    EXPECT_EQ(netDiagLog().count(int(NetVerdict::BadCrc)), 1u);
    // One frame was passed on while the view was attached and one arrived directly after detach().
    // The view itself counted just the first, and the second attach() did not double it.
    EXPECT_EQ(framesBefore, 2);
    EXPECT_EQ(tracesBefore, 1);
    // The window asks for no trace texts.
    netDiagSource().attach();
    EXPECT_FALSE(netDiagTraceOn());
    netDiagSource().detach();
}

}  // namespace

namespace {

TEST_F(NetDiagView, SavedCaptureHoldsTheListedDatagramsAsTheyTravelled) {
    netDiagViewTake(frame(NetVerdict::BadCrc));
    netDiagViewTake(frame(NetVerdict::Accepted, CP_TAG_REPORT));  // counted, not listed
    netDiagViewTake(frame(NetVerdict::Sent, CP_LOGIN_ACK, kOther));
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("netdiag-" + std::to_string(getpid()) + ".pcap");
    std::string error;
    ASSERT_TRUE(diagCaptureSave(netDiagSource(), file, &error)) << error;
    const std::string bytes = fileText(file);
    // Removed before the contents are checked, so a failure further down leaves no file behind.
    std::filesystem::remove(file);
    uint32_t link = 0;
    std::vector<PcapPacket> packets;
    ASSERT_TRUE(pcapParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &link,
                          &packets, &error));
    EXPECT_EQ(link, PCAP_LINKTYPE_IPV4);
    ASSERT_EQ(packets.size(), 2u);
    struct {
        uint32_t src;
        uint16_t srcPort;
        uint32_t dst;
        uint16_t dstPort;
    } want[] = {{kReader.ip, kReader.port, 0x7F000001, 8800},
                {0x7F000001, 8800, kOther.ip, kOther.port}};
    for (size_t i = 0; i < 2; ++i) {
        uint32_t src = 0, dst = 0;
        uint16_t sp = 0, dp = 0;
        const uint8_t* payload = nullptr;
        size_t n = 0;
        ASSERT_TRUE(pcapIpv4UdpParse(packets[i].data.data(), packets[i].data.size(), &src, &sp,
                                     &dst, &dp, &payload, &n));
        EXPECT_EQ(packets[i].timeUs, 1'000'000);
        EXPECT_EQ(src, want[i].src) << i;
        EXPECT_EQ(sp, want[i].srcPort) << i;
        EXPECT_EQ(dst, want[i].dst) << i;
        EXPECT_EQ(dp, want[i].dstPort) << i;
        // The payload must be the bare frame, all 11 bytes, with the IP and UDP headers stripped
        // by the parser.
        EXPECT_EQ(std::vector<uint8_t>(payload, payload + n),
                  std::vector<uint8_t>(kFrame, kFrame + sizeof kFrame));
    }
}

}  // namespace
