/*
 * Builds the tag list as one CSV string and hands it to fileReplace for writing. tagCsvText fills
 * one array of fields, first with the headings and then anew for each row, and appendLine joins
 * them through csvField, so quoting and line ends are settled in one place.
 */
#include "tagCsv.h"

#include <cstdio>

#include "fileReplace.h"
#include "tagClock.h"

namespace {

// u8 literals: the file is UTF-8 whatever the program's narrow code page.
const char* const header[] = {
    u8"序号",     u8"分站号",   u8"卡号",     u8"状态",     u8"附加数据", u8"最强信号(dB)",
    u8"距离(cm)", u8"活跃次数", u8"首次发现", u8"最后发现", u8"已掉线",
};

void appendLine(std::string& out, const std::string* fields, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (i) out += ',';
        out += csvField(fields[i]);
    }
    out += "\r\n";
}

}  // namespace

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        // A quote inside a quoted field is doubled: a"b comes out as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string tagCsvText(const std::vector<TagRow>& rows) {
    constexpr size_t columns = sizeof header / sizeof header[0];
    std::string out = "\xEF\xBB\xBF";
    std::string f[columns];
    for (size_t i = 0; i < columns; ++i) f[i] = header[i];
    appendLine(out, f, columns);
    char b[8];
    for (const TagRow& r : rows) {
        const bool expired = r.distanceCm == TAG_DISTANCE_EXPIRED;
        f[0] = std::to_string(r.index + 1);
        f[1] = std::to_string(r.substation);
        f[2] = std::to_string(r.tagId);
        f[3] = (r.state & 1) ? u8"欠压" : u8"正常";
        f[4].clear();
        // The bits of state from bit 5 up count the extra bytes: 0x41 gives two, written like "0a
        // 1f", while its low bit sets the 欠压 text above.
        for (int i = 0; i < (r.state >> 5); ++i) {
            std::snprintf(b, sizeof b, i ? " %02x" : "%02x", r.extra[i]);
            f[4] += b;
        }
        // An expired row has a marker in distanceCm, not centimetres, so both readings stay blank.
        f[5] = expired ? std::string() : std::to_string(r.maxRssi);
        f[6] = expired ? std::string() : std::to_string(r.distanceCm);
        f[7] = std::to_string(r.activeCount);
        f[8] = tagTimeText(r.firstSeen);
        f[9] = tagTimeText(r.lastSeen);
        f[10] = expired ? u8"是" : u8"否";
        appendLine(out, f, columns);
    }
    return out;
}

bool tagCsvWriteFile(const std::filesystem::path& target, const std::string& text,
                     std::string* error) {
    return fileReplace(target, text, error);
}
