// Port names as the pages form them.
#include <gtest/gtest.h>

#include "serialPath.h"

TEST(SerialComNumber, ReadsThePortNumberOfAComName) {
    struct Case {
        const char* name;
        int n;
    };
    // A result of 0 means the name is refused: no digits, number zero, a leading zero, text before
    // or after, too large a number, another device, or null. COM40 still counts.
    const Case cases[] = {
        {"\\\\.\\COM3", 3}, {"COM3", 3},       {"com32", 32},   {"\\\\.\\COM40", 40},
        {"\\\\.\\", 0},     {"COM", 0},        {"COM0", 0},     {"COM03", 0},
        {"COM3x", 0},       {"/dev/ttyS0", 0}, {"COM99999", 0}, {"\\\\.\\LPT1", 0},
        {" COM1", 0},       {"", 0},           {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serialComNumber(c.name), c.n) << (c.name ? c.name : "null");
}
