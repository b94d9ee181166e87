#include "feedTopic.h"

#include <cstdint>

#include "textCode.h"

namespace {

uint32_t codePointOf(const unsigned char* p, size_t n) {
    if (n == 1) return p[0];
    uint32_t c = p[0] & (0xFF >> (n + 1));
    for (size_t i = 1; i < n; ++i) c = (c << 6) | (p[i] & 0x3F);
    return c;
}

// Code points a broker may refuse in a topic even in well-formed UTF-8.
bool refused(uint32_t c) {
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
    if (c >= 0xFDD0 && c <= 0xFDEF) return true;
    return (c & 0xFFFE) == 0xFFFE;
}

void appendEscaped(std::string& out, unsigned char b) {
    static const char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[b >> 4];
    out += hex[b & 15];
}

}  // namespace

std::string feedTopicLevel(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    size_t left = name.size();
    while (left > 0) {
        size_t n = textUtf8SequenceAt(p, left);
        if (n == 0) n = 1;  // a stray byte: escaped alone
        const bool escape = n == 1 ? (p[0] >= 0x80 || p[0] == '%' || p[0] == '+' || p[0] == '#' ||
                                      p[0] == '/' || refused(p[0]))
                                   : refused(codePointOf(p, n));
        if (escape) {
            for (size_t i = 0; i < n; ++i) appendEscaped(out, p[i]);
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
        }
        p += n;
        left -= n;
    }
    return out;
}

std::string feedReaderTopic(const std::string& site, const std::string& reader, const char* leaf) {
    std::string level = feedTopicLevel(reader);
    // The tool's own level: a reader of that name has its first byte escaped.
    if (level == "tool") level = "%74ool";
    return "harlowen/" + feedTopicLevel(site) + "/" + level + "/" + leaf;
}

std::string feedToolTopic(const std::string& site) {
    return "harlowen/" + feedTopicLevel(site) + "/tool/state";
}

std::string feedSiteCommandFilter(const std::string& site) {
    return "harlowen/" + feedTopicLevel(site) + "/+/cmd";
}
