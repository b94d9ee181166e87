/*
 * Lays out the whole page as one string: a clear-screen sequence, the totals, a table of
 * fixed-width columns, then whichever optional sections have content. A cell is escaped, measured
 * in terminal columns rather than bytes, cut or padded, and converted by textFromUtf8 last, an
 * order that keeps the columns aligned when wide and narrow characters mix. No state is kept
 * between calls.
 */
#include "cliSiteView.h"

#include <cstdio>

#include "eventTime.h"
#include "textCode.h"

namespace {

// Needs the length of a valid UTF-8 sequence in n. The mask drops the length bits of the first
// byte, and each later byte adds six bits: E4 BD 8D with n = 3 gives 4, then 0x13D, then 0x4F4D.
char32_t decode(const unsigned char* p, size_t n) {
    if (n == 1) return p[0];
    char32_t c = p[0] & (0xFF >> (n + 1));
    for (size_t i = 1; i < n; ++i) c = (c << 6) | (p[i] & 0x3F);
    return c;
}

// Inclusive ranges of two-column characters; 0x303F lies inside one of them but takes a single
// column.
bool wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

std::string timeOfDay(int64_t ms, int offset) {
    return eventTimeOfDay(ms * 1000, offset).substr(0, 8);
}

// Out leaves the switch for the common return, so a value outside the three states also reads as
// offline.
const char* stateShown(const SiteReaderRow& r) {
    switch (r.state) {
        case SiteReaderState::Never:
            return "未见过";
        case SiteReaderState::In:
            return "在线";
        case SiteReaderState::Out:
            break;
    }
    return "离线";
}

std::string lastHeard(const SiteReaderRow& r, int64_t nowMs) {
    if (r.lastHeardMs < 0) return "-";
    // Whole seconds, rounded down: 2999 ms shows 2. A last report later than nowMs shows 0 rather
    // than a negative age.
    const int64_t s = nowMs > r.lastHeardMs ? (nowMs - r.lastHeardMs) / 1000 : 0;
    return std::to_string(s) + " 秒前";
}

std::string shown(const std::string& utf8) { return textFromUtf8(textTerminalEscaped(utf8)); }

}  // namespace

size_t cliTextColumns(const std::string& utf8) {
    size_t columns = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t left = utf8.size();
    while (left > 0) {
        size_t n = textUtf8SequenceAt(p, left);
        // A byte that starts no valid sequence counts as one column and is stepped over alone, so
        // the loop still advances.
        if (n == 0) n = 1;
        columns += n > 1 && wide(decode(p, n)) ? 2 : 1;
        p += n;
        left -= n;
    }
    return columns;
}

std::string cliTerminalCell(const std::string& utf8, size_t columns) {
    const std::string text = textTerminalEscaped(utf8);
    std::string out;
    size_t used = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        const size_t n = textUtf8SequenceAt(p, left);  // well-formed once escaped
        const size_t w = n > 1 && wide(decode(p, n)) ? 2 : 1;
        // A wide character that would straddle the edge is left out and its room padded: two wide
        // characters in 3 columns give the first one and a space. So used cannot exceed columns in
        // the subtraction below.
        if (used + w > columns) break;
        out.append(reinterpret_cast<const char*>(p), n);
        used += w;
        p += n;
        left -= n;
    }
    out.append(columns - used, ' ');
    return textFromUtf8(out);
}

std::string cliSiteViewText(const SiteView& v, const CliSiteViewExtra& extra, int offset) {
    std::string out = "\x1b[H\x1b[2J" + shown(extra.title) + "\n";
    char b[256];
    std::snprintf(b, sizeof b, "读卡器 在线 %d   离线 %d   未见过 %d   不在站点内的名称 %zu", v.in,
                  v.out, v.never, v.unknown.size());
    out += b;
    if (v.otherDrops) out += "   其他丢弃 " + std::to_string(v.otherDrops);
    // As listen shows it: whenever the system tells, 0 too.
    if (v.kernelDrops >= 0) out += "   系统丢弃 " + std::to_string(v.kernelDrops);
    if (!v.slowed.empty()) out += "   放慢的地址 " + std::to_string(v.slowed.size());
    out += "\n\n";
    // label, name, address, state, since, logins, tags, reports/s, last heard, drops
    static const size_t widths[] = {16, 16, 21, 18, 8, 6, 6, 8, 10, 6};
    // Entry i of widths, heads and cells describes one column, so a new column changes all three
    // arrays and the bound of 10 in both loops. With the spaces between them, a line takes 125
    // columns.
    static const char* const heads[] = {"位置", "设备名称", "地址",    "状态",     "时间",
                                        "登录", "标签",     "报告/秒", "最后收到", "丢弃"};
    for (size_t i = 0; i < 10; ++i) out += cliTerminalCell(heads[i], widths[i]) + " ";
    out += "\n";
    for (const SiteReaderRow& r : v.readers) {
        std::string state = stateShown(r);
        // The word for offline and the two full-width brackets take 8 of the 18 columns, so a
        // reason wider than 10 is cut and loses its closing bracket.
        if (r.state == SiteReaderState::Out)
            state += std::string("（") + siteOutReasonShown(r.reason) + "）";
        const std::string cells[] = {r.label,
                                     r.name,
                                     r.address.empty() ? "-" : r.address,
                                     state,
                                     timeOfDay(r.sinceMs, offset),
                                     std::to_string(r.logins),
                                     std::to_string(r.tags),
                                     std::to_string(r.reportsPerSecond),
                                     lastHeard(r, v.timeMs),
                                     std::to_string(r.drops)};
        const bool red = r.state == SiteReaderState::Out;
        // The colour codes go around the cells, not into them: cliTerminalCell would escape them
        // and count them as text.
        if (red) out += "\x1b[31m";
        for (size_t i = 0; i < 10; ++i) out += cliTerminalCell(cells[i], widths[i]) + " ";
        if (red) out += "\x1b[0m";
        out += "\n";
    }
    if (!v.unknown.empty()) {
        out += "\n不在站点内的名称:";
        for (const SiteUnknownName& u : v.unknown) {
            // An address too long for b is truncated by snprintf, and the times after it are lost
            // with it.
            std::snprintf(b, sizeof b, "（%s，%lld 次，首次 %s）", u.address.c_str(),
                          static_cast<long long>(u.times), timeOfDay(u.firstMs, offset).c_str());
            out += "\n  " + shown(u.name) + " " + shown(b);
        }
    }
    if (!v.slowed.empty()) {
        out += "\n登录失败过多而被放慢的地址:";
        for (const SiteSlowedAddress& s : v.slowed)
            out += "\n  " + shown(s.address) + " " + shown(s.reader) + "（应答错误 " +
                   std::to_string(s.failures) + " 次，放慢 " + std::to_string(s.times) +
                   " 次，到 " + timeOfDay(s.untilMs, offset) + "）";
    }
    if (!extra.recording.empty()) out += "\n" + shown(extra.recording);
    if (!extra.feed.empty()) out += "\n" + extra.feed;
    if (!extra.notice.empty()) out += "\n\n" + extra.notice;
    out +=
        "\n\ncall READER SUB TAG MODE   stop READER   sms READER SUB TAG NO TEXT   find [SUB] TAG"
        "   table READER   help   quit\n";
    return out;
}
