/*
 * Walks text one UTF-8 sequence at a time and copies it or writes its bytes as \xNN. Both public
 * escapers share one loop and differ in a flag that also escapes terminal orders. The same
 * sequence check is offered to other code, so they agree on what is well-formed.
 */
#include <cstdio>

#include "textCode.h"

namespace {

// Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF); 0 when there is none.
size_t sequenceAt(const unsigned char* p, size_t left) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    size_t n;
    // Only the second byte has narrower bounds after some leads: E0 80 would be overlong, ED A0 a
    // surrogate, F4 90 above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so p[1] and the bytes after it are read only when they exist.
    if (left < n || p[1] < low || p[1] > high) return 0;
    for (size_t i = 2; i < n; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return n;
}

}  // namespace

size_t textUtf8SequenceAt(const unsigned char* p, size_t left) { return sequenceAt(p, left); }

namespace {

// What a terminal takes as an order, not a character.
bool terminalOrder(const unsigned char* p, size_t n) {
    if (n == 1) return p[0] < 0x20 || p[0] == 0x7F;
    if (n == 2) return p[0] == 0xC2 && p[1] < 0xA0;  // U+0080..U+009F
    if (n == 3 && p[0] == 0xE2 && p[1] == 0x80) return p[2] >= 0xAA && p[2] <= 0xAE;  // U+202A..E
    if (n == 3 && p[0] == 0xE2 && p[1] == 0x81) return p[2] >= 0xA6 && p[2] <= 0xA9;  // U+2066..9
    return false;
}

std::string escaped(const std::string& text, bool terminal) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        const size_t n = sequenceAt(p, left);
        if (n == 0 || (terminal && terminalOrder(p, n))) {
            // A malformed byte is escaped alone and the scan resumes at the next one; a terminal
            // order is escaped whole, so U+009B becomes \xc2\x9b.
            for (size_t i = 0; i < (n == 0 ? 1 : n); ++i) {
                char b[5];
                std::snprintf(b, sizeof b, "\\x%02x", p[0]);
                out += b;
                ++p;
                --left;
            }
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
            left -= n;
        }
    }
    return out;
}

}  // namespace

std::string textUtf8Escaped(const std::string& text) { return escaped(text, false); }
std::string textTerminalEscaped(const std::string& text) { return escaped(text, true); }
