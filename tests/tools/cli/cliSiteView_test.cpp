/*
 * Builds one SiteView by hand, renders it with cliSiteViewText and checks the resulting page by
 * line: screen clearing and heading first, then the counts, the column heading and the reader
 * rows. The same data carries control bytes, so it also serves to check that outside text is
 * written out as visible escapes. The last test covers cliParseSiteCommand, which takes a reader
 * name after the verb of a command that goes to a reader and leaves the remaining words to the
 * page's rules.
 */
#include "cliSiteView.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cliSiteCommands.h"

namespace {

constexpr int64_t T0 = 1765886400000;  // 2025-12-16T20:00:00+08:00

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The counts in, out and never are set by hand and must be kept in step with the three readers
// below, as nothing here derives them. The page is drawn as of T0 + 90 s, which the ages in the
// tests depend on.
SiteView aSite() {
    SiteView v;
    v.site = "三号矿井";
    v.timeMs = T0 + 90000;
    v.in = 1;
    v.out = 1;
    v.never = 1;
    SiteReaderRow in;
    in.label = "一号巷道口";
    in.name = "dev001";
    in.address = "127.0.0.1:40001";
    in.state = SiteReaderState::In;
    in.sinceMs = T0 + 1000;
    in.logins = 2;
    in.tags = 12;
    in.reportsPerSecond = 340;
    in.lastHeardMs = T0 + 88000;
    // Copied once the first row is filled, so the row that is out shares its address, times and
    // counts; only the fields set below differ.
    SiteReaderRow out = in;
    // A clear-screen order and a window-title order, as a terminal would read them if they were
    // printed raw.
    out.label = "\x1b[2J\x1b]0;pwned\x07";
    out.name = "dev\xff";
    out.state = SiteReaderState::Out;
    out.reason = SiteOutReason::TimeOut;
    out.drops = 3;
    // The state is left at its default, which the page shows as 未见过.
    SiteReaderRow never;
    never.label = "一个很长很长很长很长的位置名称";
    never.name = "dev003";
    never.sinceMs = T0;
    v.readers = {in, out, never};
    v.unknown = {{"dev099\r\n", "127.0.0.1:5000", T0 + 2000, T0 + 9000, 4}};
    v.kernelDrops = 760;
    v.slowed = {{"dev004", "127.0.0.1:40004", T0 + 1000, T0 + 31000, 5, 1}};
    return v;
}

TEST(CliSiteView, OneRowPerReaderUnderTheSiteLine) {
    // 480 is the offset from UTC in minutes, so T0 + 1000 ms reads 20:00:01.
    const std::string page =
        cliSiteViewText(aSite(), {"harlowen-cli site 三号矿井", "", "", ""}, 480);
    const std::vector<std::string> l = linesOf(page);
    ASSERT_GE(l.size(), 8u);
    EXPECT_EQ(l[0], "\x1b[H\x1b[2Jharlowen-cli site 三号矿井");
    EXPECT_EQ(l[1],
              "读卡器 在线 1   离线 1   未见过 1   不在站点内的名称 1   系统丢弃 760   "
              "放慢的地址 1");
    EXPECT_NE(l[4].find("一号巷道口"), std::string::npos);
    EXPECT_NE(l[4].find("在线"), std::string::npos);
    EXPECT_NE(l[4].find("20:00:01"), std::string::npos);
    // Last heard at T0 + 88 s and drawn at T0 + 90 s gives 2 seconds.
    EXPECT_NE(l[4].find("2 秒前"), std::string::npos);
    EXPECT_NE(l[5].find("离线（超时）"), std::string::npos);
    EXPECT_NE(l[6].find("未见过"), std::string::npos);
    EXPECT_NE(page.find("dev099\\x0d\\x0a （127.0.0.1:5000，4 次，首次 20:00:02）"),
              std::string::npos);
    EXPECT_NE(page.find("登录失败过多而被放慢的地址:\n  127.0.0.1:40004 dev004（应答错误 5 "
                        "次，放慢 1 次，到 20:00:31）"),
              std::string::npos)
        << page;
    // Every row as wide as the heading, however wide its characters.
    const size_t width = cliTextColumns(l[3]);
    // Widths are compared in terminal columns, not bytes, because a Chinese character fills two
    // columns but takes three bytes in UTF-8. The row of l[6] has a label too long for its cell,
    // so it covers cutting as well as padding.
    EXPECT_EQ(cliTextColumns(l[4]), width);
    EXPECT_EQ(cliTextColumns(l[6]), width);
}

TEST(CliSiteView, TheSystemsDropsShownWheneverItTells) {
    const struct {
        int64_t drops;
        const char* shown;  // nullptr: not on the site line
    } cases[] = {{-1, nullptr}, {0, "系统丢弃 0"}, {18, "系统丢弃 18"}};
    for (const auto& c : cases) {
        SiteView v = aSite();
        v.kernelDrops = c.drops;
        const std::vector<std::string> l = linesOf(cliSiteViewText(v, {}, 480));
        ASSERT_GE(l.size(), 2u);
        // A count of -1 means the system does not tell, and the item is left out; 0 is a real
        // count and must still be shown.
        EXPECT_EQ(l[1].find("系统丢弃") != std::string::npos, c.shown != nullptr) << l[1];
        if (c.shown) {
            EXPECT_NE(l[1].find(c.shown), std::string::npos) << l[1];
        }
    }
}

TEST(CliSiteView, TextFromOutsideNeverReachesTheTerminalAsAnOrder) {
    const std::string page = cliSiteViewText(aSite(), {"site \x1b[31m", "", "", ""}, 480);
    // The page's own: clear the screen, and a row that is out drawn red.
    size_t escapes = 0;
    for (size_t at = page.find('\x1b'); at != std::string::npos; at = page.find('\x1b', at + 1))
        ++escapes;
    // Two escapes open the page (cursor home, clear screen) and two belong to the red row. Any
    // more would mean that one from the heading or a reader's label got through.
    EXPECT_EQ(escapes, 4u) << page;
    EXPECT_EQ(page.find('\x07'), std::string::npos);
    EXPECT_EQ(page.find('\r'), std::string::npos);
    EXPECT_NE(page.find("\\x1b[2J"), std::string::npos);
    // A byte that is not valid UTF-8 is written out in hex too.
    EXPECT_NE(page.find("dev\\xff"), std::string::npos);
}

TEST(CliSiteView, CellsCutAndPadToTheirColumns) {
    EXPECT_EQ(cliTextColumns("abc"), 3u);
    EXPECT_EQ(cliTextColumns("一号"), 4u);
    EXPECT_EQ(cliTerminalCell("一号巷道口", 6), "一号巷");
    // Three characters need six columns. With five, the third does not fit, so the cell holds two
    // and one space fills the odd column.
    EXPECT_EQ(cliTerminalCell("一号巷道口", 5), "一号 ");
    EXPECT_EQ(cliTerminalCell("ab", 4), "ab  ");
    // Escaping comes before measuring: the one byte becomes four visible characters, then two
    // spaces fill the cell.
    EXPECT_EQ(cliTerminalCell("\x1b", 6), "\\x1b  ");
}

TEST(CliSiteCommands, NameTheReaderTheyGoTo) {
    // Stands in for the site's list of readers; the parser asks it whether a name belongs to the
    // site.
    const auto knows = [](const std::string& n) { return n == "dev001" || n == "东门"; };
    struct {
        const char* line;
        CliVerb verb;
        bool table;
        const char* reader;
        const char* refusal;
    } cases[] = {
        {"", CliVerb::None, false, "", nullptr},
        {"call dev001 3 1001 5", CliVerb::Call, false, "dev001", nullptr},
        {"call 东门 3 1001 5", CliVerb::Call, false, "东门", nullptr},
        {"call dev001 34 1001 5", CliVerb::Call, false, "dev001", "分站号不能大于33"},
        {"call 3 1001 5", CliVerb::None, false, "3", "站点中没有读卡器 3"},
        {"call", CliVerb::None, false, "", "请输入读卡器的设备名称"},
        {"stop dev001", CliVerb::Stop, false, "dev001", nullptr},
        {"stop", CliVerb::None, false, "", "请输入读卡器的设备名称"},
        {"sms dev001 2 1003 7 hello there", CliVerb::Sms, false, "dev001", nullptr},
        {"sms dev001 2 1003 40001 x", CliVerb::Sms, false, "dev001", "短信编号不能大于40000"},
        {"sms dev002 2 1003 7 x", CliVerb::None, false, "dev002", "站点中没有读卡器 dev002"},
        {"table dev001", CliVerb::None, true, "dev001", nullptr},
        {"table dev001 more", CliVerb::None, true, "dev001", "table 只带一个读卡器的设备名称"},
        {"table", CliVerb::None, false, "", "请输入读卡器的设备名称"},
        {"find 1001", CliVerb::Find, false, "", nullptr},
        {"find 3 1001", CliVerb::Find, false, "", nullptr},
        {"find x", CliVerb::Find, false, "", "标签ID应为十进制数"},
        {"n", CliVerb::Unknown, false, "", nullptr},
        {"export tags.csv", CliVerb::Unknown, false, "", nullptr},
        {"quit", CliVerb::Quit, false, "", nullptr},
        {"help", CliVerb::Help, false, "", nullptr},
    };
    for (const auto& c : cases) {
        const CliSiteCommand s = cliParseSiteCommand(c.line, knows);
        // A missing or unknown reader leaves the verb at None, while a known reader with bad
        // arguments keeps the verb beside its refusal. In call 3 1001 5 the 3 is taken as a reader
        // name, so the line is refused before its numbers matter.
        EXPECT_EQ(s.command.verb, c.verb) << c.line;
        EXPECT_EQ(s.table, c.table) << c.line;
        EXPECT_EQ(s.reader, c.reader) << c.line;
        // Unknown verbs are not refusals: n and export give CliVerb::Unknown with refused() false,
        // so a caller has to look at both.
        EXPECT_EQ(s.refused(), c.refusal != nullptr) << c.line;
        if (c.refusal) {
            EXPECT_EQ(s.refusalText(), c.refusal) << c.line;
        }
    }
    const CliSiteCommand sms = cliParseSiteCommand("sms dev001 2 1003 7 hello there", knows);
    EXPECT_EQ(sms.command.text, "hello there");
    EXPECT_EQ(sms.command.sms.substation, 2);
}

}  // namespace
