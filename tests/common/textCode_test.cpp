#include <gtest/gtest.h>

#include <string>

#include "textCode.h"

namespace {

// "ab你好" as the reader holds it and as UTF-8.
const std::string kWire = "ab\xC4\xE3\xBA\xC3";
const std::string kUtf8 = "ab\xE4\xBD\xA0\xE5\xA5\xBD";
#ifdef _WIN32
const std::string kTerminal = kWire;  // the ANSI code page, 936
#else
const std::string kTerminal = kUtf8;
#endif

TEST(TextCode, EachWayBetweenTerminalReaderAndUtf8) {
    EXPECT_EQ(textToWire(kTerminal), kWire);
    EXPECT_EQ(textFromWire(kWire), kTerminal);
    EXPECT_EQ(textToUtf8(kTerminal), kUtf8);
    EXPECT_EQ(textFromUtf8(kUtf8), kTerminal);
    for (auto convert : {textToWire, textFromWire, textToUtf8, textFromUtf8}) {
        EXPECT_EQ(convert(""), "");
        EXPECT_EQ(convert("plain ascii 123"), "plain ascii 123");
    }
}

TEST(TextCode, WhatTheTargetCannotHoldDoesNotStopTheRest) {
    // A JSON value on its way to the reader: U+1F600 has no GBK form and
    // becomes question marks.
    const std::string face = "\xF0\x9F\x98\x80";
    const std::string wire = textToWire(textFromUtf8("a" + face + "b\xE4\xBD\xA0"));
    ASSERT_GE(wire.size(), 5u);
    EXPECT_EQ(wire.substr(0, 2), "a?");
    EXPECT_EQ(wire.substr(wire.size() - 3), "b\xC4\xE3");
    // A reader's text with a byte that is no GBK on its way to JSON.
    const std::string utf8 = textToUtf8(textFromWire(std::string("\xC4\xE3\xFF") + "c"));
    EXPECT_EQ(utf8.substr(0, 3), "\xE4\xBD\xA0");
    EXPECT_EQ(utf8.back(), 'c');
}

// The first character the reader's code page lacks, found before any
// conversion makes it '?', on both platforms alike.
TEST(TextCode, FindsTheFirstCharacterTheReaderCannotHold) {
    struct Case {
        std::string utf8;
        char32_t outside;
    } cases[] = {
        {"", 0},
        {"plain ascii ?", 0},
        {kUtf8, 0},
        {"\xE9\x97\xA8\xE7\xA6\x81\xF0\xA0\x80\x80\xE5\x8F\xB7", 0x20000},  // 门禁𠀀号
        {"gate\xF0\x9F\x98\x80", 0x1F600},
        {"x\xFFy", 0xFFFD},        // no UTF-8
        {"\xE4\xBD", 0xFFFD},      // cut short
        {"\xC0\xAF", 0xFFFD},      // overlong
        {"\xED\xA0\x80", 0xFFFD},  // a surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(uint32_t(textOutsideWire(c.utf8)), uint32_t(c.outside));
    }
}

}  // namespace
