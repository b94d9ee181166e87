/*
 * Turns the bytes of a CSV file into checked reader rows, and those rows into a site with a
 * separate password map. The bytes are first brought to UTF-8, then split into records that
 * remember their starting line, then matched to columns through the first record. Parsing stops at
 * the first fault, and the caller's rows are replaced only when every record has passed.
 */
#include "siteCsv.h"

#include <algorithm>
#include <set>

#include "textCode.h"

namespace {

constexpr size_t CSV_MAX_BYTES = 4u << 20;

// Escaping rewrites only malformed bytes, so text that comes back unchanged was UTF-8 already.
bool isUtf8(const std::string& s) { return textUtf8Escaped(s) == s; }

// For a text of blanks alone the first search finds nothing, and erasing from 0 to npos empties
// it; the second erase then works on an empty string.
std::string trimmed(std::string s) {
    const char* space = " \t";
    s.erase(0, s.find_first_not_of(space));
    const size_t end = s.find_last_not_of(space);
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

// Only ASCII letters change, so the bytes of multibyte UTF-8 characters pass through intact.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Records of fields; a quoted field may hold commas, quotes ("") and line
// ends. Each record keeps the line it began on.
bool records(const std::string& t, std::vector<std::vector<std::string>>* out,
             std::vector<int>* lines, int* badLine) {
    std::vector<std::string> rec;
    std::string field;
    bool quoted = false, any = false;
    int line = 1, recLine = 1;
    // A blank line yields one empty unquoted field and is dropped. A line holding just "" is kept,
    // because any records that a quote was seen.
    auto endRecord = [&] {
        rec.push_back(field);
        field.clear();
        if (any || rec.size() > 1 || !rec[0].empty()) {
            out->push_back(rec);
            lines->push_back(recLine);
        }
        rec.clear();
        any = false;
    };
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one: "a""b" gives a"b. It must be tested
            // before the closing quote.
            if (c == '"' && i + 1 < t.size() && t[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n') ++line;
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            rec.push_back(field);
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // CR LF counts as one line end, so line numbers in errors stay right; a lone CR ends a
            // record too.
            if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
            endRecord();
            recLine = ++line;
        } else {
            field += c;
        }
    }
    if (quoted) {
        *badLine = recLine;
        return false;
    }
    // Takes the last record when the text has no final line end; after a final line end this is a
    // blank record and is dropped.
    endRecord();
    return true;
}

}  // namespace

bool siteCsvParse(const std::string& bytes, const std::string& fileName,
                  std::vector<SiteCsvRow>* rows, std::string* error) {
    auto fail = [&](int line, const std::string& what) {
        *error = fileName + ": " + (line > 0 ? "line " + std::to_string(line) + ": " : "") + what;
        return false;
    };
    if (bytes.size() > CSV_MAX_BYTES) return fail(0, "larger than 4 MiB");
    std::string text = bytes;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // A spreadsheet saved on a Chinese desktop is GBK; what is not UTF-8 is
    // taken as that.
    if (!isUtf8(text)) text = textToUtf8(textFromWire(text));
    if (!isUtf8(text)) text = textUtf8Escaped(text);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());

    std::vector<std::vector<std::string>> recs;
    std::vector<int> lines;
    int badLine = 0;
    if (!records(text, &recs, &lines, &badLine)) return fail(badLine, "a quote is never closed");
    if (recs.empty()) return fail(0, "empty; the first row must name the columns");
    int col[3] = {-1, -1, -1};
    const char* names[3] = {"name", "label", "password"};
    // When a column name occurs twice, the first one counts.
    for (size_t i = 0; i < recs[0].size(); ++i)
        for (int k = 0; k < 3; ++k)
            if (lower(trimmed(recs[0][i])) == names[k] && col[k] < 0) col[k] = int(i);
    if (col[0] < 0 || col[2] < 0)
        return fail(lines[0], "the first row must name the columns name, label and password");

    std::vector<SiteCsvRow> out;
    std::set<std::string> seen;
    for (size_t r = 1; r < recs.size(); ++r) {
        const auto& rec = recs[r];
        // A record shorter than the header, or a header without label, gives empty text here.
        auto cell = [&](int k) {
            return col[k] >= 0 && size_t(col[k]) < rec.size() ? rec[size_t(col[k])] : std::string();
        };
        // The password is not trimmed: blanks around it are part of it.
        SiteCsvRow row{trimmed(cell(0)), trimmed(cell(1)), cell(2)};
        if (row.name.empty()) return fail(lines[r], "no name");
        // Measured as sent, not as UTF-8: eight Chinese characters take 24 bytes in UTF-8 but 16
        // in GBK, and so fit.
        if (textToWire(row.name).size() > SITE_NAME_MAX_BYTES)
            return fail(lines[r], "name " + row.name + " is longer than 16 bytes");
        if (textToWire(row.password).size() > SITE_NAME_MAX_BYTES)
            return fail(lines[r], "the password of " + row.name + " is longer than 16 bytes");
        if (!seen.insert(row.name).second) return fail(lines[r], row.name + " is named twice");
        out.push_back(row);
    }
    if (out.empty()) return fail(0, "no reader below the first row");
    *rows = std::move(out);
    return true;
}

// The acceptance criteria keep their defaults. A name given twice would make two readers but one
// password, the last; siteCsvParse refuses such rows.
Site siteFromCsv(const std::vector<SiteCsvRow>& rows, const std::string& siteName,
                 const std::string& secretsFile, std::map<std::string, std::string>* passwords) {
    Site s;
    s.name = siteName;
    s.secretsFile = secretsFile;
    passwords->clear();
    for (const SiteCsvRow& r : rows) {
        s.readers.push_back(SiteReader{r.name, r.label, {}, {}});
        (*passwords)[r.name] = r.password;
    }
    return s;
}
