/*
 * Finds the first character that the reader's code page would lose, by decoding UTF-8 one
 * character at a time and asking textWireHolds about each one beyond ASCII.
 */
#include "textCode.h"

namespace {

// One character from s at at, moving at past it; U+FFFD for a byte that
// starts no well-formed sequence (overlong forms and surrogates included).
char32_t nextChar(const std::string& s, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    size_t more = 0;
    char32_t c = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        c = lead & 0x07;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        c = lead & 0x0F;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        c = lead & 0x1F;
    } else if (lead >= 0x80) {
        ++at;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text is malformed; this also keeps the reads below
    // inside s.
    if (more > 0 && at + more >= s.size()) {
        ++at;
        return 0xFFFD;
    }
    for (size_t i = 1; i <= more; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        c = c << 6 | (byte(at + i) & 0x3F);
    }
    // The smallest value that needs each number of following bytes: E0 80 80 decodes to 0, below
    // 0x800, so it is overlong.
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++at;
        return 0xFFFD;
    }
    at += more + 1;
    return c;
}

}  // namespace

char32_t textOutsideWire(const std::string& utf8) {
    for (size_t at = 0; at < utf8.size();) {
        const char32_t c = nextChar(utf8, at);
        if (c < 0x80) continue;
        // A real U+FFFD in the text is reported too, just like malformed bytes.
        if (c == 0xFFFD || !textWireHolds(c)) return c;
    }
    return 0;
}
