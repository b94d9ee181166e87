/*
 * Checks the rules behind the control page as plain functions, without controls or a link: reading
 * numbers, refusing bad input in order, choosing the light mode, and forming the texts of the tag
 * table. Refusals come from the tables in pageRefusals.h, which the page tests run too, so rule
 * and page are held to the same wording. Accepted input is checked through the request struct that
 * each rule fills. A randomised test of the port rule joins in when the build defines its macro.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pageRefusals.h"
#include "pageRules.h"

#ifdef HARLOWEN_PROPERTIES
#include <rapidcheck/gtest.h>
#endif

namespace {

// A null caption stands for the system's own and must come with the information icon, while a
// given caption must come without it. EXPECT_STREQ accepts null on both sides, so one comparison
// covers both kinds.
void expectTold(const PageMessage& m, const PageRefusal& r) {
    ASSERT_TRUE(m.refused()) << r.text;
    EXPECT_STREQ(m.text, r.text);
    EXPECT_STREQ(m.caption, r.caption);
    EXPECT_EQ(m.infoIcon, r.caption == nullptr) << r.text;
}

}  // namespace

// Both readings skip leading blanks, take one sign and stop at the first character that is no
// digit; without digits the result is 0. The signed one is held at its limits. The unsigned one
// wraps a negative, so -1 gives 4294967295 and -2147483648 gives 2147483648, but a number too
// large in either direction gives the maximum.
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

// Green counts 0, red 2 and both together 4, with 1 added for the buzzer. Without a lamp there is
// no mode, so the buzzer alone gives -1.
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
    for (const StartRefusal& c : kStartRefusals) {
        StartRequest r;
        expectTold(pageCheckListenStart(c.port, c.name, c.password, &r), c.told);
    }
    // Blanks around the number and leading zeros are allowed. Both ends of the range, 1 and 65535,
    // are included.
    struct {
        const char* port;
        uint16_t passedPort;
    } accepted[] = {{"8800", 8800}, {"1", 1}, {"65535", 65535}, {" 8800\t", 8800}, {"08800", 8800}};
    for (auto& c : accepted) {
        StartRequest r;
        EXPECT_FALSE(pageCheckListenStart(c.port, "dev001", "602417", &r).refused()) << c.port;
        EXPECT_EQ(r.port, c.passedPort) << c.port;
    }
}

#ifdef HARLOWEN_PROPERTIES
// A port is taken exactly when the text, blanks at its ends aside, is the
// decimal of 1..65535, and then it is that number.
RC_GTEST_PROP(PageRules, ListeningPortIsTheWholeNumberTyped, ()) {
    // Half of the inputs are whole numbers reaching well past both ends of the port range; the
    // rest are random strings of digits, blanks, signs and letters.
    const std::string text = *rc::gen::oneOf(
        rc::gen::map(rc::gen::inRange<int64_t>(-70000, 140000),
                     [](int64_t n) { return std::to_string(n); }),
        rc::gen::container<std::string>(rc::gen::elementOf(std::string("0123456789 \t+-xa"))));
    StartRequest r;
    const bool taken = !pageCheckListenStart(text.c_str(), "dev001", "602417", &r).refused();
    const size_t from = text.find_first_not_of(" \t");
    // Strips the blanks at both ends. A text of nothing but blanks becomes empty and so counts as
    // no number.
    const std::string core =
        from == std::string::npos ? "" : text.substr(from, text.find_last_not_of(" \t") - from + 1);
    // The length limit keeps std::stoll within range, since 11 digits fit easily into a long long.
    const bool digits = !core.empty() && core.size() < 12 &&
                        core.find_first_not_of("0123456789") == std::string::npos;
    const long long n = digits ? std::stoll(core) : 0;
    RC_ASSERT(taken == (text.empty() ? false : digits && n >= 1 && n <= 65535));
    if (taken) RC_ASSERT(r.port == n);
}
#endif

// The page index counts from 0 and the text from 1. With 13 rows a second page begins, and 1000
// rows need 84 pages because 83 hold just 996. An empty table still has one page.
TEST(PageRules, PageIndicatorCountsTwelveRowsAPage) {
    struct {
        int total, pageIndex;
        const char* text;
    } cases[] =
        {
            {0, 0, "第 1/1 页"},  {12, 0, "第 1/1 页"}, {13, 1, "第 2/2 页"},
            {48, 1, "第 2/4 页"}, {49, 4, "第 5/5 页"}, {1000, 83, "第 84/84 页"},
            {13, 5, "第 2/2 页"},  // past the end: the last page
        };
    for (auto& c : cases)
        EXPECT_EQ(tagPageIndicatorText(c.total, c.pageIndex), c.text)
            << c.total << " " << c.pageIndex;
}

TEST(PageRules, ListeningPortThatDoesNotOpen) {
    // Result 0 means the port opened, so there is nothing to tell.
    EXPECT_FALSE(pageLinkOpenFailure(0).refused());
    for (const OpenRefusal& c : kOpenRefusals) {
        expectTold(pageLinkOpenFailure(c.serverOpenResult), c.told);
    }
}

TEST(PageRules, CallInOrder) {
    for (const CallRefusal& c : kCallRefusals) {
        CallRequest r;
        expectTold(pageCheckCall(c.tag, c.substation, c.green, c.red, c.buzzer, &r), c.told);
    }
    CallRequest r;
    // Substation 33 is the highest allowed. Green and red without the buzzer make mode 4, and the
    // tag -1 is read as unsigned.
    ASSERT_FALSE(pageCheckCall("-1", "33", true, true, false, &r).refused());
    EXPECT_EQ(r.tagId, 4294967295u);
    EXPECT_EQ(r.substation, 33);
    EXPECT_EQ(r.lightMode, 4);
}

TEST(PageRules, ShortMessageInOrder) {
    for (const SmsRefusal& c : kSmsRefusals) {
        SmsRequest r;
        expectTold(pageCheckSms(c.tag, c.substation, c.number, &r), c.told);
    }
    SmsRequest r;
    // Substation 0 and number 40000 are limits that still pass. The message text is not part of
    // this check.
    ASSERT_FALSE(pageCheckSms("1", "0", "40000", &r).refused());
    EXPECT_EQ(r.tagId, 1u);
    EXPECT_EQ(r.substation, 0);
    EXPECT_EQ(r.msgNo, 40000);
}

TEST(TagTexts, RowColumns) {
    TagRow row{};
    row.index = 12;
    row.substation = 3;
    row.tagId = 4294967295u;
    // The upper three bits of 0x61 are 3, matching the three extra bytes shown out of seven
    // stored; its lowest bit is set, and the low-voltage text appears. Below, 0xE0 gives 7 bytes
    // with that bit clear, and 0 gives none.
    row.state = 0x61;
    const uint8_t extra[7] = {0x0A, 0xFF, 0x10, 1, 2, 3, 4};
    std::memcpy(row.extra, extra, 7);
    row.maxRssi = -55;
    row.distanceCm = 1000;
    row.activeCount = 9;
    std::string t[TAG_COLUMNS];
    tagRowTexts(row, t);
    // The stored index counts from 0, the first column from 1.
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
    // Column 5 is now empty although maxRssi is still -55. The array is reused between calls, so
    // an empty column has to be written too, or the old text would remain.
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
    // Code 2 has no text and returns null, so a caller must test the result before using it as a
    // string. The larger codes tried below, 7 and 255, share one general fault text.
    EXPECT_EQ(substationStateText(2), nullptr);
    EXPECT_STREQ(substationStateText(3), "正常，但读卡器拥堵");
    EXPECT_STREQ(substationStateText(7), "其他故障");
    EXPECT_STREQ(substationStateText(255), "其他故障");
}
