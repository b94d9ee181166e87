/*
 * Runs typed tag and substation text through tagFindCheck and compares either the refusal or the
 * filled request. A blank substation is accepted and becomes -1. The not-found text takes that
 * same -1 to mean that no substation was given, while 0 is a real one and is named.
 */
#include "tagFind.h"

#include <gtest/gtest.h>

namespace {

TEST(TagFind, ChecksTheTypedTagAndSubstation) {
    struct {
        const char* tag;
        const char* substation;
        const char* refusal;  // null: accepted
        // Compared in accepted rows only; refused rows carry zeros that are never looked at.
        uint32_t tagId;
        int32_t sub;
    } cases[] = {
        {"1001", "", nullptr, 1001, -1},
        {" 1001 ", "  ", nullptr, 1001, -1},
        {"4294967295", "33", nullptr, 4294967295u, 33},
        {"0", "0", nullptr, 0, 0},
        {"", "3", "请输入要查找的标签ID", 0, 0},
        {"   ", "", "请输入要查找的标签ID", 0, 0},
        {"4294967296", "", "标签ID应为十进制数", 0, 0},
        {"12x", "", "标签ID应为十进制数", 0, 0},
        {"-1", "", "标签ID应为十进制数", 0, 0},
        {"+1", "", "标签ID应为十进制数", 0, 0},
        {"1 2", "", "标签ID应为十进制数", 0, 0},
        {"0x10", "", "标签ID应为十进制数", 0, 0},
        {"00000000001", "", "标签ID应为十进制数", 0, 0},  // eleven digits
        {"12x", "99", "标签ID应为十进制数", 0, 0},        // the tag is told first
        {"5", "34", "分站号应为0到33", 0, 0},
        {"5", "-1", "分站号应为0到33", 0, 0},
        {"5", "a", "分站号应为0到33", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.tag << "' '" << c.substation << "'");
        // No row expects 77 or 7, so an accepted row that left a field unfilled would fail, as
        // would a refusal that wrote the tag.
        TagFindRequest r{77, 7};
        const PageMessage m = tagFindCheck(c.tag, c.substation, &r);
        if (c.refusal) {
            ASSERT_TRUE(m.refused());
            EXPECT_STREQ(m.text, c.refusal);
            EXPECT_STREQ(m.caption, PAGE_CAPTION);
            EXPECT_EQ(r.tagId, 77u);  // untouched
            continue;
        }
        EXPECT_FALSE(m.refused());
        EXPECT_EQ(r.tagId, c.tagId);
        EXPECT_EQ(r.substation, c.sub);
    }
}

TEST(TagFind, NotFoundNamesTheSubstationOnlyWhenGiven) {
    EXPECT_EQ(tagFindNotFoundText({1001, -1}), "没有找到标签 1001");
    EXPECT_EQ(tagFindNotFoundText({7, 0}), "没有找到标签 7（分站 0）");
}

}  // namespace
