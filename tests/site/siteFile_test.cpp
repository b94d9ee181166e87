/*
 * Checks reading a site description from JSON text and writing it out again. One test feeds a good
 * text to siteFileParse and inspects the resulting Site; a table of bad texts then checks how
 * refusals are worded and that the caller's Site keeps its old contents. The property test builds
 * a random Site that obeys the parser's rules, passes it through siteFileText and siteFileParse,
 * and expects an equal Site back. Its generator has to stay inside the limits the table spells
 * out, or the round trip would be refused for an unrelated reason.
 */
#include "siteFile.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

namespace {

// Sits at the edges of what is accepted: substations 0 and 33 are the ends of the range,
// 4294967295 is the largest tag, and the second reader has an empty label, no substations and a
// password file of its own. The first reader can leave passwordFile out because the site names a
// secretsFile.
const char* const kGood = R"({
  "site": "三号矿井",
  "secretsFile": "site-secrets.json",
  "readers": [
    {"name": "dev001", "label": "一号巷道口", "substations": [0, 33]},
    {"name": "读卡器二", "label": "", "passwordFile": "dev002.pw"}
  ],
  "acceptance": {
    "minUptimePercent": 99.5,
    "maxDropsPerMinute": 3,
    "expectedTags": [{"tag": 4294967295, "reader": "dev001", "minRssi": -70}]
  }
})";

TEST(SiteFile, AFullSiteReads) {
    Site s;
    std::string error;
    ASSERT_TRUE(siteFileParse(kGood, "site.json", &s, &error)) << error;
    EXPECT_EQ(s.name, "三号矿井");
    // Asserted rather than expected, because the next lines index into the list.
    ASSERT_EQ(s.readers.size(), 2u);
    EXPECT_EQ(s.readers[0].substations, (std::vector<int>{0, 33}));
    EXPECT_EQ(s.readers[1].passwordFile, "dev002.pw");
    // 99.5 has an exact binary form, so comparing the doubles for equality is sound here.
    EXPECT_EQ(s.criteria.minUptimePercent, 99.5);
    EXPECT_EQ(s.criteria.maxDropsPerMinute, 3);
    ASSERT_EQ(s.criteria.expectedTags.size(), 1u);
    EXPECT_EQ(s.criteria.expectedTags[0].tag, 4294967295u);
    EXPECT_EQ(s.criteria.expectedTags[0].minRssi, -70);
}

// Each bad file is refused with the file, the reader at fault and the field.
TEST(SiteFile, BadFilesAreRefusedNamingFileReaderAndField) {
    struct Case {
        const char* text;
        // The expected start of the message; the parser may add detail after it.
        const char* error;
    } cases[] = {
        {"", "s.json: file: not JSON"},
        {"[1]", "s.json: file: must hold one JSON object"},
        {R"({"readers":[{"name":"a","passwordFile":"p"}]})", "s.json: site: missing"},
        {R"({"site":"","readers":[]})", "s.json: site: must not be empty"},
        {R"({"site":"x","readers":[]})", "s.json: readers: must be a list of at least one reader"},
        {R"({"site":"x","sites":1,"readers":[]})", "s.json: sites: not a field of a site file"},
        {R"({"site":"x","readers":[7]})", "s.json: readers[0]: must be an object"},
        {R"({"site":"x","readers":[{"label":"l"}]})", "s.json: readers[0].name: missing"},
        {R"({"site":"x","readers":[{"name":5}]})", "s.json: readers[0].name: must be a text"},
        {R"({"site":"x","readers":[{"name":"d\u0000"}]})",
         "s.json: readers[0].name: must not hold a NUL character"},
        {R"({"site":"x","readers":[{"name":"dev01234567890123"}]})",
         "s.json: reader dev01234567890123: name: longer than 16 bytes"},
        {R"({"site":"x","readers":[{"name":"d1","lable":"x","passwordFile":"p"}]})",
         "s.json: reader d1: lable: not a field of a site file"},
        {R"({"site":"x","readers":[{"name":"d1","label":3,"passwordFile":"p"}]})",
         "s.json: reader d1: label: must be a text"},
        {R"({"site":"x","readers":[{"name":"d1"}]})",
         "s.json: reader d1: passwordFile: missing, and the site names no secretsFile"},
        {R"({"site":"x","secretsFile":"s","readers":[{"name":"d1","substations":[34]}]})",
         "s.json: reader d1: substations: each must be a whole number 0..33"},
        {R"({"site":"x","secretsFile":"s","readers":[{"name":"d1","substations":[1.5]}]})",
         "s.json: reader d1: substations: each must be a whole number 0..33"},
        {R"({"site":"x","secretsFile":"s","readers":[{"name":"d1","substations":[2,2]}]})",
         "s.json: reader d1: substations: 2 is named twice"},
        {R"({"site":"x","secretsFile":"s","readers":[{"name":"d1"},{"name":"d1"}]})",
         "s.json: reader d1: name: named twice"},
        {R"({"site":"x","secretsFile":"s","readers":[{"name":"d1"}],"acceptance":{"minUptimePercent":101}})",
         "s.json: acceptance.minUptimePercent: must be within 0.0..100.0"},
        {R"({"site":"x","secretsFile":"s","readers":[{"name":"d1"}],"acceptance":{"maxDropsPerMinute":"3"}})",
         "s.json: acceptance.maxDropsPerMinute: must be a number"},
        {R"({"site":"x","secretsFile":"s","readers":[{"name":"d1"}],"acceptance":{"expectedTags":[{"tag":-1,"reader":"d1"}]}})",
         "s.json: acceptance.expectedTags[0].tag: must be a whole number 0..4294967295"},
        {R"({"site":"x","secretsFile":"s","readers":[{"name":"d1"}],"acceptance":{"expectedTags":[{"tag":1,"reader":"d2"}]}})",
         "s.json: reader d2: acceptance.expectedTags[0].reader: not a reader of the site"},
        {R"({"site":"x","secretsFile":"s","readers":[{"name":"d1"}],"acceptance":{"expectedTags":[{"tag":1,"reader":"d1","minRssi":-129}]}})",
         "s.json: reader d1: acceptance.expectedTags[0].minRssi: must be a whole number -128..127"},
    };
    for (const Case& c : cases) {
        Site s;
        // A marker that shows whether a refused parse wrote to its output.
        s.name = "untouched";
        std::string error;
        EXPECT_FALSE(siteFileParse(c.text, "s.json", &s, &error)) << c.text;
        // With a start position of 0, rfind can match only at the front, so this is a starts-with
        // test.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\n  gave: " << error;
        EXPECT_EQ(s.name, "untouched") << c.text;
    }
}

// Printable text of up to n characters, with some CJK among it.
rc::Gen<std::string> someText(size_t lo, size_t hi) {
    // Draws numbers 0..39 and picks one of ten pieces by the remainder, so a failing text shrinks
    // along with its numbers. For example {7, 15, 20} gives 井, a quote and an a.
    return rc::gen::map(rc::gen::container<std::vector<int>>(rc::gen::inRange<int>(0, 40)),
                        [lo, hi](std::vector<int> v) {
                            const char* pieces[] = {"a",  "Z",  "0",  "-",  " ",
                                                    "\"", "\\", "井", "巷", "道"};
                            std::string s;
                            // The limit hi counts pieces, not bytes: a CJK piece takes three bytes
                            // in UTF-8, so hi = 3 allows up to 9 bytes. A text shorter than lo is
                            // then padded with x, which is how a field that must not be empty gets
                            // its content.
                            for (size_t i = 0; i < v.size() && i < hi; ++i) s += pieces[v[i] % 10];
                            while (s.size() < lo) s += "x";
                            return s;
                        });
}

RC_GTEST_PROP(SiteFileLaws, ASiteWrittenReadsBackTheSame, ()) {
    Site s;
    s.name = *someText(1, 30);
    const bool shared = *rc::gen::arbitrary<bool>();
    if (shared) s.secretsFile = *someText(1, 20);
    const int n = *rc::gen::inRange(1, 6);
    for (int i = 0; i < n; ++i) {
        SiteReader r;
        // The index keeps the names distinct, since a repeated name is refused. The longest name
        // is r, one digit and three CJK pieces, 11 bytes, within the limit of 16.
        r.name = "r" + std::to_string(i) + *someText(0, 3);
        r.label = *someText(0, 20);
        // Walking k upwards gives a sorted list without repeats, as a substation named twice is
        // refused. The list may well stay empty.
        for (int k = 0; k < 34; ++k)
            if (*rc::gen::inRange(0, 8) == 0) r.substations.push_back(k);
        // Without a shared secrets file a reader must name its own password file; with one, both
        // forms are drawn.
        if (!shared || *rc::gen::arbitrary<bool>()) r.passwordFile = *someText(1, 10);
        s.readers.push_back(r);
    }
    // Gives 0.00 to 100.00 in hundredths. Most of these, such as 0.07, have no exact binary form,
    // so the writer must print enough digits for the same double to come back.
    s.criteria.minUptimePercent = *rc::gen::inRange(0, 10001) / 100.0;
    s.criteria.maxDropsPerMinute = *rc::gen::inRange(0, 100000) / 8.0;
    const int tags = *rc::gen::inRange(0, 5);
    // The reader is picked from those built above, because an expected tag naming a reader outside
    // the site is refused. The upper bound of inRange is exclusive, so minRssi covers -128..127.
    for (int i = 0; i < tags; ++i)
        s.criteria.expectedTags.push_back({*rc::gen::arbitrary<uint32_t>(),
                                           s.readers[size_t(*rc::gen::inRange(0, n))].name,
                                           *rc::gen::inRange(-128, 128)});

    Site back;
    std::string error;
    RC_ASSERT(siteFileParse(siteFileText(s), "s.json", &back, &error));
    RC_ASSERT(back == s);
}

}  // namespace
