/*
 * Checks how a typed line, or a FeedCommand whose fields are already split, becomes a CliCommand
 * holding a verb, arguments and perhaps a refusal. Tables of lines go through cliParseCommand and
 * the result is compared with the expected verb, refusal text or values. The last test gives
 * cliCommandFromFeed filled-in fields and holds the result against the typed form and its bounds.
 */
#include <gtest/gtest.h>

#include "cliCommands.h"
#include "textCode.h"

TEST(CliCommands, ParsesAndChecksWithThePageRules) {
    struct {
        const char* line;
        CliVerb verb;
        const char* refusal;
    } cases[] = {
        {"", CliVerb::None, nullptr},
        {"n", CliVerb::NextPage, nullptr},
        {"prev", CliVerb::PrevPage, nullptr},
        {"stop", CliVerb::Stop, nullptr},
        {"quit", CliVerb::Quit, nullptr},
        {"help", CliVerb::Help, nullptr},
        {"?", CliVerb::Help, nullptr},
        {"dance", CliVerb::Unknown, nullptr},
        {"call", CliVerb::Call, "请输入要呼叫的标签ID"},
        {"call 3", CliVerb::Call, "请输入要呼叫的标签ID"},
        {"call 34 5 1", CliVerb::Call, "分站号不能大于33"},
        {"call 3 5 6", CliVerb::Call, "请选择一种灯模式"},
        {"call 3 5 x", CliVerb::Call, "请选择一种灯模式"},
        {"call 3 -1 4", CliVerb::Call, nullptr},
        {"sms 3 5", CliVerb::Sms, "请输入短信编号"},
        {"sms -1 5 1 hi", CliVerb::Sms, "分站号不能小于0"},
        {"sms 3 5 40000", CliVerb::Sms, nullptr},
        {"find", CliVerb::Find, "请输入要查找的标签ID"},
        {"find 12x", CliVerb::Find, "标签ID应为十进制数"},
        {"find -1", CliVerb::Find, "标签ID应为十进制数"},
        {"find 4294967296", CliVerb::Find, "标签ID应为十进制数"},
        {"find 1 2 3", CliVerb::Find, "标签ID应为十进制数"},
        {"find 34 5", CliVerb::Find, "分站号应为0到33"},
        {"find 4294967295", CliVerb::Find, nullptr},
        {"export", CliVerb::Export, "请输入文件名"},
        {"export   ", CliVerb::Export, "请输入文件名"},
    };
    for (auto& c : cases) {
        CliCommand cmd = cliParseCommand(c.line);
        EXPECT_EQ(cmd.verb, c.verb) << c.line;
        // A null refusal means the line was accepted: EXPECT_STREQ takes two nulls as equal and
        // fails on a null against a text. A refused line still keeps its verb.
        EXPECT_STREQ(cmd.refusal.text, c.refusal) << c.line;
    }
    CliCommand call = cliParseCommand("call 3 -1 4");
    // The tag is an unsigned 32-bit number, so -1 wraps to 4294967295 in call, while find refuses
    // -1.
    EXPECT_EQ(call.call.tagId, 4294967295u);
    EXPECT_EQ(call.call.lightMode, 4);
    CliCommand sms = cliParseCommand("sms 3 513 1000   two  words ");
    EXPECT_EQ(sms.sms.msgNo, 1000);
    // The spaces before the message go as separators; those inside and after it belong to the
    // message and stay.
    EXPECT_EQ(sms.text, "two  words ");
    EXPECT_EQ(cliParseCommand("sms 3 513 7").text, "");
}

TEST(CliCommands, FindAndExportArguments) {
    struct {
        const char* line;
        uint32_t tag;
        int32_t substation;
    } finds[] = {{"find 1001", 1001, -1},
                 {"find 0 1001", 1001, 0},
                 {"find 33 7", 7, 33},
                 {"find  4294967295 ", 4294967295u, -1}};
    for (auto& f : finds) {
        CliCommand c = cliParseCommand(f.line);
        EXPECT_FALSE(c.refusal.refused()) << f.line;
        EXPECT_EQ(c.findTag, f.tag) << f.line;
        // One number leaves the substation at -1, and with two the first is the substation, so 0
        // stays distinct from none given.
        EXPECT_EQ(c.findSubstation, f.substation) << f.line;
    }
    // The file name loses its outer blanks and the carriage return but keeps the space inside it.
    EXPECT_EQ(cliParseCommand("export  my tags.csv \r").text, "my tags.csv");
}

TEST(CliCommands, ABrokersCommandIsTheLineThatSaysTheSameAndKeepsThePagesBounds) {
    for (int mode = 0; mode <= FEED_COMMAND_MODE_MAX; ++mode) {
        FeedCommand f;
        f.verb = FeedCommandVerb::Call;
        f.substation = FEED_COMMAND_SUBSTATION_MAX;
        f.tagId = 4294967295u;
        f.mode = mode;
        const CliCommand c = cliCommandFromFeed(f);
        const CliCommand typed = cliParseCommand("call 33 4294967295 " + std::to_string(mode));
        EXPECT_EQ(c.verb, CliVerb::Call);
        EXPECT_EQ(c.refusal.text, nullptr) << mode;
        EXPECT_EQ(c.call.lightMode, typed.call.lightMode) << mode;
        EXPECT_EQ(c.call.substation, 33);
        EXPECT_EQ(c.call.tagId, 4294967295u);
    }
    FeedCommand sms;
    sms.verb = FeedCommandVerb::Sms;
    sms.substation = 2;
    sms.tagId = 513;
    sms.number = FEED_COMMAND_NUMBER_MAX;
    sms.text = "\xE4\xBD\xA0 ok";
    const CliCommand c = cliCommandFromFeed(sms);
    EXPECT_EQ(c.verb, CliVerb::Sms);
    EXPECT_EQ(c.refusal.text, nullptr);
    EXPECT_EQ(c.sms.msgNo, FEED_COMMAND_NUMBER_MAX);
    // The feed carries UTF-8, so the expected text goes through the same conversion before
    // comparing.
    EXPECT_EQ(c.text, textFromUtf8(sms.text));
    // One past the parser's bounds is past the page's too: the two never drift.
    sms.number = FEED_COMMAND_NUMBER_MAX + 1;
    EXPECT_STREQ(cliCommandFromFeed(sms).refusal.text, "短信编号不能大于40000");
    sms.substation = FEED_COMMAND_SUBSTATION_MAX + 1;
    // The number is still one too high here, so this also fixes the order: the substation is
    // judged before the message number.
    EXPECT_STREQ(cliCommandFromFeed(sms).refusal.text, "分站号不能大于33");
    FeedCommand stop;
    EXPECT_EQ(cliCommandFromFeed(stop).verb, CliVerb::Stop);
}
