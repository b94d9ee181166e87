// Port names as the pages form them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serialPath.h"

TEST(SerialComNumber, ReadsThePortNumberOfAComName) {
    struct Case {
        const char* name;
        int n;
    };
    const Case cases[] = {
        {"\\\\.\\COM3", 3}, {"COM3", 3},       {"com32", 32},   {"\\\\.\\COM40", 40},
        {"\\\\.\\", 0},     {"COM", 0},        {"COM0", 0},     {"COM03", 0},
        {"COM3x", 0},       {"/dev/ttyS0", 0}, {"COM99999", 0}, {"\\\\.\\LPT1", 0},
        {" COM1", 0},       {"", 0},           {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serialComNumber(c.name), c.n) << (c.name ? c.name : "null");
}

// The port a reply was asked on, looked up in a list taken afterwards.
TEST(SerialFindPort, FindsTheChosenNameWhereverTheListNowHasIt) {
    const std::vector<std::string> now = {"COM10", "COM3", "COM4", "COM5"};
    struct Case {
        const char* chosen;
        int at;
    };
    const Case cases[] = {
        {"COM5", 3},   {"com5", 3},  // a COM4 plugged in before it moved it
        {"COM1", -1},                // no prefix match on COM10
        {"COM6", -1},                // gone
        {"COM5 ", -1}, {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(serialFindPort(now, c.chosen), c.at) << c.chosen;
    EXPECT_EQ(serialFindPort({}, "COM3"), -1);
}
