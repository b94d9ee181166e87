/*
 * Checks two ways of making arbitrary bytes printable. textUtf8Escaped keeps whole UTF-8
 * characters and writes other bytes as \x and two hex digits, so that the result can go into JSON;
 * textTerminalEscaped also escapes characters that would steer a terminal. Tables fix exact
 * outputs, and the properties feed both with random characters and stray bytes built by the
 * generators below.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "textCode.h"

#ifdef HARLOWEN_PROPERTIES
#include <rapidcheck/gtest.h>
#endif

namespace {

// A broken sequence is escaped byte by byte, and reading goes on right after it: E4 BD followed by
// x gives the nine characters \xe4\xbdx. Backslash, tab and NUL are valid UTF-8 and stay as they
// are.
TEST(TextEscape, KeepsUtf8AndEscapesEveryOtherByte) {
    struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"plain\\path\t1", "plain\\path\t1"},
        {"\xE6\xA0\x87\xE7\xAD\xBE.csv", "\xE6\xA0\x87\xE7\xAD\xBE.csv"},  // 标签.csv
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                          // U+1F600
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xC4\xE3", "\\xc4\\xe3"},                    // GBK
        {"\xFF\xFE", "\\xff\\xfe"},                    // never in UTF-8
        {"\xE4\xBD", "\\xe4\\xbd"},                    // cut short
        {"\xE4\xBDx", "\\xe4\\xbdx"},                  // cut short, then more
        {"\xC0\x80", "\\xc0\\x80"},                    // overlong
        {"\xE0\x80\xAF", "\\xe0\\x80\\xaf"},           // overlong
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // above U+10FFFF
        {"\x80\xE6\xA0\x87", "\\x80\xE6\xA0\x87"},     // a stray continuation
    };
    for (const auto& c : cases) {
        const std::string out = textUtf8Escaped(c.in);
        EXPECT_EQ(out, c.out) << c.in;
        EXPECT_NO_THROW(nlohmann::json(out).dump()) << c.in;
    }
}

// A name off the wire or from a site file printed on the live view: nothing
// in it reaches the terminal as an order.
TEST(TextEscape, TerminalGetsNoControlCharacters) {
    // Some literals are split in two because a hex escape takes every hex digit after it: \x9B
    // followed directly by 31m would be read as \x9B31.
    struct {
        std::string in, out;
    } cases[] = {
        {u8"一号巷道口 dev001", u8"一号巷道口 dev001"},  // UTF-8 whatever the build's code page
        {"\x1b[2J", "\\x1b[2J"},                         // clears the screen
        {"a\rb\nc\td", "a\\x0db\\x0ac\\x09d"},           // moves the cursor
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x7f", "\\x7f"},
        {"\xC2\x9B"
         "31m",
         "\\xc2\\x9b"
         "31m"},                   // U+009B, the one-byte CSI
        {"\xC2\xA0", "\xC2\xA0"},  // U+00A0 is a character
        {"ab\xE2\x80\xAE"
         "cd",
         "ab\\xe2\\x80\\xae"
         "cd"},                                 // U+202E reorders the line
        {"\xE2\x81\xA6x", "\\xe2\\x81\\xa6x"},  // U+2066
        {"\xE2\x80\x94", "\xE2\x80\x94"},       // U+2014, a dash
        {"\xC4\xE3", "\\xc4\\xe3"},             // GBK, as textUtf8Escaped
    };
    for (const auto& c : cases) EXPECT_EQ(textTerminalEscaped(c.in), c.out) << c.in;
}

#ifdef HARLOWEN_PROPERTIES

// Code point cp as UTF-8.
std::string utf8Of(uint32_t cp) {
    // Does not reject surrogates, so the caller must leave them out. For U+6807 the three-byte
    // branch gives 0xE0 | 6, 0x80 | 0x20 and 0x80 | 7, that is E6 A0 87. Shifts bind tighter than
    // & and |, so the unbracketed parts group as meant.
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | cp >> 6);
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | cp >> 12);
        s += char(0x80 | (cp >> 6 & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | cp >> 18);
        s += char(0x80 | (cp >> 12 & 0x3F));
        s += char(0x80 | (cp >> 6 & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

// The upper bound is exclusive, so U+10FFFF can occur. Surrogates are dropped because their
// three-byte form is not valid UTF-8.
rc::Gen<std::string> codePoint() {
    return rc::gen::map(rc::gen::suchThat(rc::gen::inRange<uint32_t>(0, 0x110000),
                                          [](uint32_t cp) { return cp < 0xD800 || cp > 0xDFFF; }),
                        utf8Of);
}

// Whole characters and stray bytes, mixed.
rc::Gen<std::string> mixedText() {
    // A stray byte may land beside others that complete it, so a part's origin does not tell
    // whether it will be escaped.
    return rc::gen::map(
        rc::gen::container<std::vector<std::string>>(rc::gen::oneOf(
            codePoint(), rc::gen::map(rc::gen::arbitrary<uint8_t>(),
                                      [](uint8_t b) { return std::string(1, char(b)); }))),
        [](const std::vector<std::string>& parts) {
            std::string s;
            for (const std::string& p : parts) s += p;
            return s;
        });
}

// Undoes \x escapes for the round trip. It suits only text whose backslashes all come from
// escaping, since std::stoi throws when no hex digit follows the x.
std::string unescaped(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // i + 3 must be a valid index, as the two digits sit at i + 2 and i + 3; i += 3 and the
        // loop's ++i then pass all four characters.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            out += char(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

RC_GTEST_PROP(TextEscape, AnyBytesBecomeJsonAndComeBack, ()) {
    const std::string in = *mixedText();
    const std::string out = textUtf8Escaped(in);
    try {
        (void)nlohmann::json(out).dump();
    } catch (const nlohmann::json::exception& e) {
        // nlohmann's dump throws on a string that is not UTF-8, so getting here means that a bad
        // byte got through.
        RC_FAIL(e.what());
    }
    // A backslash in the input is not itself escaped, so a literal \x41 there could not be told
    // from an escaped byte; such inputs skip the comparison.
    if (in.find('\\') == std::string::npos) RC_ASSERT(unescaped(out) == in);
}

RC_GTEST_PROP(TextEscape, TerminalTextHasNoControlByte, ()) {
    const std::string out = textTerminalEscaped(*mixedText());
    // unsigned char matters: where char is signed, bytes from 0x80 up would be negative and fail
    // the test for 0x20.
    for (unsigned char c : out) RC_ASSERT(c >= 0x20 && c != 0x7F);
    // Terminal text must also be whole UTF-8, which shows in the JSON escape finding nothing to
    // change.
    RC_ASSERT(textUtf8Escaped(out) == out);
}

// Control characters are among the points, as the range starts at 0: only the terminal form may
// change them.
RC_GTEST_PROP(TextEscape, Utf8StaysAsItIs, ()) {
    const auto points = *rc::gen::container<std::vector<std::string>>(codePoint());
    std::string in;
    for (const std::string& p : points) in += p;
    RC_ASSERT(textUtf8Escaped(in) == in);
}

#endif

}  // namespace
