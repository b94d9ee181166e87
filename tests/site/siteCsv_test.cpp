#include "siteCsv.h"

#include <gtest/gtest.h>

namespace {

std::vector<SiteCsvRow> parsed(const std::string& csv) {
    std::vector<SiteCsvRow> rows;
    std::string error;
    EXPECT_TRUE(siteCsvParse(csv, "r.csv", &rows, &error)) << error;
    return rows;
}

TEST(SiteCsv, SpreadsheetsAsTheyAreSaved) {
    struct Case {
        std::string csv;
        std::vector<SiteCsvRow> rows;
    } cases[] = {
        {"name,label,password\ndev001,一号巷道口,602417\n", {{"dev001", "一号巷道口", "602417"}}},
        // Excel's UTF-8 with its byte order mark, CRLF, columns in another order and one more.
        {"\xEF\xBB\xBFPassword,Name,备注,Label\r\np1,dev001,x,东门\r\n\r\np2,dev002,,\r\n",
         {{"dev001", "东门", "p1"}, {"dev002", "", "p2"}}},
        // Quoted fields with commas, doubled quotes and a line end; a space kept in a password.
        {"name,label,password\n\"dev,1\",\"a \"\"b\"\"\nc\", pw \n",
         {{"dev,1", "a \"b\"\nc", " pw "}}},
        // Saved in GBK: 一号 is D2 BB BA C5.
        {"name,label,password\ndev001,\xD2\xBB\xBA\xC5,1\n", {{"dev001", "一号", "1"}}},
        // A last row without its line end, a short row.
        {"name,label,password\ndev001\ndev002,l,p", {{"dev001", "", ""}, {"dev002", "l", "p"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.csv), c.rows) << c.csv;
}

TEST(SiteCsv, BadSpreadsheetsAreRefusedWithTheLine) {
    struct Case {
        std::string csv;
        const char* error;
    } cases[] = {
        {"", "r.csv: empty; the first row must name the columns"},
        {"dev001,x,y\n",
         "r.csv: line 1: the first row must name the columns name, label and password"},
        {"name,label,password\n", "r.csv: no reader below the first row"},
        {"name,label,password\n,x,y\n", "r.csv: line 2: no name"},
        {"name,label,password\n\"a\nb\",x,y\nc,\"d\n", "r.csv: line 4: a quote is never closed"},
        {"name,label,password\nd1,,\nd1,,\n", "r.csv: line 3: d1 is named twice"},
        {"name,label,password\nd1,,12345678901234567\n",
         "r.csv: line 2: the password of d1 is longer than 16 bytes"},
        {"name,label,password\n一二三四五六七八九,,\n",
         "r.csv: line 2: name 一二三四五六七八九 is longer"},
    };
    for (const Case& c : cases) {
        std::vector<SiteCsvRow> rows;
        std::string error;
        EXPECT_FALSE(siteCsvParse(c.csv, "r.csv", &rows, &error)) << c.csv;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.csv << "\n  gave: " << error;
    }
}

// Bytes that are neither UTF-8 nor GBK come out as UTF-8 all the same, and
// the site made from them writes and reads back.
TEST(SiteCsv, InvalidBytesGiveUtf8AndASiteThatReadsBack) {
    const char bytes[] = "name,label,password\nd\xFF\x80,\xC3\x28\x00x,p\xFE\n";
    const std::string csv(bytes, sizeof bytes - 1);
    std::vector<SiteCsvRow> rows = parsed(csv);
    ASSERT_EQ(rows.size(), 1u);
    std::map<std::string, std::string> pw;
    const Site s = siteFromCsv(rows, "站点", "secrets.json", &pw);
    Site back;
    std::string error;
    ASSERT_TRUE(siteFileParse(siteFileText(s), "s.json", &back, &error)) << error;
    EXPECT_EQ(back, s);
    EXPECT_EQ(pw.size(), 1u);
}

}  // namespace
