#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pageRules.h"

TEST(PageNumbers, SignedAndUnsignedReadings) {
    struct {
        const char* text;
        int32_t signedValue;
        uint32_t unsignedValue;
    } cases[] = {
        {"", 0, 0u},
        {"abc", 0, 0u},
        {"  42xyz", 42, 42u},
        {"\t+7", 7, 7u},
        {"-1", -1, 4294967295u},
        {"- 1", 0, 0u},
        {"65536", 65536, 65536u},
        {"2147483647", 2147483647, 2147483647u},
        {"2147483648", 2147483647, 2147483648u},
        {"-2147483648", INT32_MIN, 2147483648u},
        {"-99999999999", INT32_MIN, 4294967295u},
        {"4294967295", 2147483647, 4294967295u},
        {"4294967296", 2147483647, 4294967295u},
        {"99999999999999999999", 2147483647, 4294967295u},
    };
    for (auto& c : cases) {
        EXPECT_EQ(pageReadSigned(c.text), c.signedValue) << '"' << c.text << '"';
        EXPECT_EQ(pageReadUnsigned(c.text), c.unsignedValue) << '"' << c.text << '"';
    }
}

TEST(PageRules, LightModeTable) {
    EXPECT_EQ(lightModeFromChecks(true, false, false), 0);
    EXPECT_EQ(lightModeFromChecks(true, false, true), 1);
    EXPECT_EQ(lightModeFromChecks(false, true, false), 2);
    EXPECT_EQ(lightModeFromChecks(false, true, true), 3);
    EXPECT_EQ(lightModeFromChecks(true, true, false), 4);
    EXPECT_EQ(lightModeFromChecks(true, true, true), 5);
    EXPECT_EQ(lightModeFromChecks(false, false, true), -1);
    EXPECT_EQ(lightModeFromChecks(false, false, false), -1);
}

TEST(PageRules, ListenStartInOrder) {
    struct {
        const char *port, *name, *password, *message;
        uint16_t passedPort;
    } cases[] = {
        {"", "", "", "云端端口不能为空", 0},         {"-1", "", "", "云端端口格式不对", 0},
        {"8800", "", "", "设备名称不能为空", 0},     {"8800", "dev001", "", "设备密码不能为空", 0},
        {"8800", "dev001", "602417", nullptr, 8800}, {"letters", "dev001", "602417", nullptr, 0},
        {"65536", "dev001", "602417", nullptr, 0},   {"65537", "dev001", "602417", nullptr, 1},
    };
    for (auto& c : cases) {
        StartRequest r;
        PageMessage m = pageCheckListenStart(c.port, c.name, c.password, &r);
        if (c.message) {
            ASSERT_TRUE(m.refused()) << c.port;
            EXPECT_STREQ(m.text, c.message);
            EXPECT_STREQ(m.caption, "提示");
        } else {
            EXPECT_FALSE(m.refused()) << c.port;
            EXPECT_EQ(r.port, c.passedPort) << c.port;
        }
    }
}

TEST(PageRules, ListeningPortThatDoesNotOpen) {
    EXPECT_FALSE(pageLinkOpenFailure(0).refused());
    EXPECT_STREQ(pageLinkOpenFailure(2).text, "侦听端口已被占用");
    EXPECT_STREQ(pageLinkOpenFailure(2).caption, "提示");
    EXPECT_STREQ(pageLinkOpenFailure(1).text, "打开侦听端口失败");
    EXPECT_STREQ(pageLinkOpenFailure(1).caption, "提示");
}

TEST(PageRules, CallInOrder) {
    struct {
        const char *tag, *sub;
        bool green, red, buzzer;
        const char* message;
    } cases[] = {
        {"", "", false, false, false, "请输入要呼叫的标签ID"},
        {"5", "", false, false, false, "请输入分站号"},
        {"5", "-1", false, false, false, "分站号不能小于0"},
        {"5", "34", false, false, false, "分站号不能大于33"},
        {"5", "33", false, false, true, "请选择一种灯模式"},
        {"5", "33", true, true, false, nullptr},
    };
    for (auto& c : cases) {
        CallRequest r;
        PageMessage m = pageCheckCall(c.tag, c.sub, c.green, c.red, c.buzzer, &r);
        EXPECT_STREQ(m.text, c.message) << c.tag << "/" << c.sub;
    }
    CallRequest r;
    PageMessage m = pageCheckCall("1", "1", false, false, true, &r);
    EXPECT_EQ(m.caption, nullptr);  // the system's own caption
    EXPECT_TRUE(m.infoIcon);
    ASSERT_FALSE(pageCheckCall("-1", "33", true, true, false, &r).refused());
    EXPECT_EQ(r.tagId, 4294967295u);
    EXPECT_EQ(r.substation, 33);
    EXPECT_EQ(r.lightMode, 4);
}

TEST(PageRules, ShortMessageInOrder) {
    struct {
        const char *tag, *sub, *no, *message;
    } cases[] = {
        {"", "", "", "请输入要接收短消息的标签ID"},
        {"1", "", "", "请输入分站号"},
        {"1", "-3", "", "分站号不能小于0"},
        {"1", "34", "", "分站号不能大于33"},
        {"1", "0", "", "请输入短信编号"},
        {"1", "0", "-1", "短信编号不能小于0"},
        {"1", "0", "40001", "短信编号不能大于40000"},
        {"1", "0", "40000", nullptr},
    };
    for (auto& c : cases) {
        SmsRequest r;
        PageMessage m = pageCheckSms(c.tag, c.sub, c.no, &r);
        EXPECT_STREQ(m.text, c.message) << c.tag << "/" << c.sub << "/" << c.no;
        if (m.refused()) {
            EXPECT_STREQ(m.caption, "提示");
        }
    }
}

TEST(TagTexts, RowColumns) {
    TagRow row{};
    row.index = 12;
    row.substation = 3;
    row.tagId = 4294967295u;
    row.state = 0x61;
    const uint8_t extra[7] = {0x0A, 0xFF, 0x10, 1, 2, 3, 4};
    std::memcpy(row.extra, extra, 7);
    row.maxRssi = -55;
    row.distanceCm = 1000;
    row.activeCount = 9;
    std::string t[TAG_COLUMNS];
    tagRowTexts(row, t);
    EXPECT_EQ(t[0], "13");
    EXPECT_EQ(t[1], "3");
    EXPECT_EQ(t[2], "4294967295");
    EXPECT_EQ(t[3], "欠压");
    EXPECT_EQ(t[4], "0a ff 10");
    EXPECT_EQ(t[5], "-55 / 1000");
    EXPECT_EQ(t[6], "9");
    EXPECT_FALSE(tagRowExpired(row));

    row.state = 0xE0;
    row.distanceCm = 0xFFFF;
    row.activeCount = 0;
    tagRowTexts(row, t);
    EXPECT_EQ(t[3], "正常");
    EXPECT_EQ(t[4], "0a ff 10 01 02 03 04");
    EXPECT_EQ(t[5], "");
    EXPECT_EQ(t[6], "0");
    EXPECT_TRUE(tagRowExpired(row));

    row.state = 0;
    tagRowTexts(row, t);
    EXPECT_EQ(t[4], "");
}

TEST(TagTexts, StatusAndSubstationStates) {
    EXPECT_STREQ(tagDeviceStateText(1), "已连接");
    EXPECT_STREQ(tagDeviceStateText(0), "未连接");
    EXPECT_STREQ(substationStateText(0), "正常");
    EXPECT_STREQ(substationStateText(1), "天线未连接");
    EXPECT_EQ(substationStateText(2), nullptr);
    EXPECT_STREQ(substationStateText(3), "正常，但读卡器拥堵");
    EXPECT_STREQ(substationStateText(7), "其他故障");
    EXPECT_STREQ(substationStateText(255), "其他故障");
}
