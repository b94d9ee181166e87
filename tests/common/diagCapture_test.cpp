/*
 * Checks the file name offered for a capture: a fixed head, a local date and time, and the pcap
 * extension.
 */
#include "diagCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(DiagCapture, OfferedNameCarriesTheLocalTimeToTheSecond) {
    const std::string name = diagCaptureName(1'700'000'000'123'456);
    const std::string head = "抓包-", tail = ".pcap";
    // The 15 are 8 digits, a hyphen and 6 digits; size() counts bytes, not characters.
    ASSERT_EQ(name.size(), head.size() + 15 + tail.size()) << name;
    EXPECT_EQ(name.substr(0, head.size()), head);
    EXPECT_EQ(name.substr(name.size() - tail.size()), tail);
    const std::string stamp = name.substr(head.size(), 15);
    for (size_t i = 0; i < stamp.size(); ++i)
        EXPECT_TRUE(i == 8 ? stamp[i] == '-' : std::isdigit(uint8_t(stamp[i]))) << name;
    // The instant is 14 November 2023, 22:13 UTC, too far from either end of the month for an
    // offset to leave it.
    EXPECT_EQ(stamp.substr(0, 6), "202311") << "November 2023 in every time zone";
}

}  // namespace
