/*
 * Converts typed UTF-8 to GBK with iconv and passes the program's own texts through unchanged. If
 * iconv cannot open the conversion, the typed text is returned as it came.
 */
#include <iconv.h>

#include "textCode.h"

namespace {
std::string convert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return in;
    std::string out(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = &out[0];
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1)) break;
        if (dstLeft == 0) break;
        *dst++ = '?';  // a byte the code page cannot hold
        --dstLeft;
        ++src;
        --srcLeft;
    }
    iconv_close(cd);
    // dstLeft counts the unused bytes: 10 left of a 24-byte buffer leaves a text of 14.
    out.resize(out.size() - dstLeft);
    return out;
}
}  // namespace

std::string textToWire(const std::string& typed) { return convert("GBK", "UTF-8", typed); }

std::string textToUtf8(const char* programText) { return programText; }
