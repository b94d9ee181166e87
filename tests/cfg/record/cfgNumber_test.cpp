// Numbers typed into the pages.
#include <gtest/gtest.h>

#include "cfgNumber.h"

TEST(CfgAtoi, ReadsLikeAtoiAndClampsToThe32BitRange) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"8800", 8800},
        {"  \t\n+42x", 42},
        {"-7 8", -7},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"-99999999999999999999999999", -2147483647 - 1},
        {"00012", 12},
        {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(cfgAtoi(c.text), c.value) << (c.text ? c.text : "null");
}
