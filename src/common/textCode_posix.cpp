/*
 * Converts text between UTF-8 and GBK through iconv, with a converter opened and closed in each
 * call. The terminal's text is UTF-8 already, so only the two wire functions convert and the UTF-8
 * pair returns its argument.
 */
#include <iconv.h>

#include "textCode.h"

namespace {

std::string convert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return in;
    // Four spare bytes keep the buffer non-empty for empty input.
    std::string out(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = &out[0];
    size_t dstLeft = out.size();
    while (srcLeft > 0 && iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
        // A full output ends the loop; otherwise one '?' replaces one source byte, not one
        // character, and conversion resumes after it.
        if (dstLeft == 0) break;
        *dst++ = '?';
        --dstLeft;
        ++src;
        --srcLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

// The terminal speaks UTF-8.
std::string textToWire(const std::string& t) { return convert("GBK", "UTF-8", t); }
std::string textFromWire(const std::string& t) { return convert("UTF-8", "GBK", t); }
std::string textToUtf8(const std::string& t) { return t; }
std::string textFromUtf8(const std::string& t) { return t; }

bool textWireHolds(char32_t c) {
    // UTF-32LE wants the low byte first: U+4E2D becomes 2D 4E 00 00.
    char in[4] = {char(c & 0xFF), char(c >> 8 & 0xFF), char(c >> 16 & 0xFF), char(c >> 24)};
    char out[8];
    iconv_t cd = iconv_open("GBK", "UTF-32LE");
    // Without a converter nothing can be judged, so no character is reported as lacking.
    if (cd == iconv_t(-1)) return true;
    char* src = in;
    size_t srcLeft = sizeof in;
    char* dst = out;
    size_t dstLeft = sizeof out;
    const bool held = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1);
    iconv_close(cd);
    return held;
}
