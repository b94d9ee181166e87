/*
 * Draws code page 936 text with TextOutW after converting it in two passes, one to learn the
 * length and one to fill the buffer.
 */
#include "gbkDraw_win32.h"

namespace {

constexpr UINT kGbk = 936;

std::wstring gbkWide(const char* text, int length) {
    // MultiByteToWideChar treats a length of zero as an error.
    if (length == 0) return std::wstring();
    const int n = MultiByteToWideChar(kGbk, 0, text, length, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(kGbk, 0, text, length, &w[0], n);
    return w;
}

}  // namespace

void gbkTextOut(HDC dc, int x, int y, const std::string& text) {
    const std::wstring w = gbkWide(text.data(), int(text.size()));
    TextOutW(dc, x, y, w.c_str(), int(w.size()));
}
