#include "tagCsv.h"
#include "fileText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A comma, quote or line break puts the field in quotes, and quotes inside are doubled: a lone
// quote becomes four, two around it and two for itself.
TEST(TagCsv, QuotesOnlyWhatNeedsIt) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"\n", "\"\n\""},
        {"\"", "\"\"\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(csvField(c.in), c.out) << c.in;
}

TEST(TagCsv, WritesEveryColumnOfEveryRow) {
    TagRow live{};
    live.index = 0;
    live.substation = 3;
    live.tagId = 4294967295u;
    live.state = (3 << 5) | 1;  // low battery, three extra bytes
    live.extra[0] = 0x01;
    live.extra[1] = 0xab;
    live.extra[2] = 0xff;
    live.extra[3] = 0x77;  // beyond the length: not written
    live.maxRssi = -45;
    live.distanceCm = 199;
    live.activeCount = 12;
    // The last number is the offset from UTC in minutes: 480 / 60 gives +08:00. The -210 further
    // down gives -03:30.
    live.firstSeen = TagTime{2026, 12, 16, 20, 1, 2, 480};
    live.lastSeen = TagTime{2026, 12, 16, 20, 3, 4, 480};
    TagRow gone{};
    gone.index = 1;
    gone.substation = 0;
    gone.tagId = 7;
    gone.maxRssi = -30;  // meaningless once expired
    gone.distanceCm = TAG_DISTANCE_EXPIRED;
    gone.firstSeen = TagTime{2027, 1, 1, 0, 0, 0, -210};
    gone.lastSeen = TagTime{2027, 1, 1, 0, 0, 59, -210};

    // The text starts with the UTF-8 byte order mark. The expired row leaves signal and distance
    // empty, so its -30 must not appear.
    EXPECT_EQ(tagCsvText({live, gone}),
              "\xEF\xBB\xBF"
              u8"序号,分站号,卡号,状态,附加数据,最强信号(dB),距离(cm),活跃次数,首次发现,最后发现,"
              u8"已掉线\r\n"
              u8"1,3,4294967295,欠压,01 ab ff,-45,199,12,2026-12-16T20:01:02+08:00,"
              u8"2026-12-16T20:03:04+08:00,否\r\n"
              u8"2,0,7,正常,,,,0,2027-01-01T00:00:00-03:30,2027-01-01T00:00:59-03:30,是\r\n");
}

class TagCsvFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tagcsv-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, which would upset the entry counts.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// A file of the user's named like the temporary file stays as it was, and the
// replaced export keeps its mode.
TEST_F(TagCsvFile, ReplacesTheFileWholeAndNothingElse) {
    // Longer than the new text, so overwriting in place without truncating would leave a visible
    // tail.
    const fs::path target = dir / "tags.csv";
    std::ofstream(target) << "old content that is longer than the new";
    std::ofstream(dir / "tags.csv.tmp") << "the user's own";
#ifndef _WIN32
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
#endif
    std::string error;
    ASSERT_TRUE(tagCsvWriteFile(target.string(), "a,b\r\n", &error)) << error;
    EXPECT_EQ(fileText(target), "a,b\r\n");
    EXPECT_EQ(fileText(dir / "tags.csv.tmp"), "the user's own");
    // Just the export and the user's own file: no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
#ifndef _WIN32
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

// The longest name a folder entry takes (255 bytes) saves.
TEST_F(TagCsvFile, TheLongestNameSaves) {
    const fs::path target = dir / (std::string(251, 't') + ".csv");
    std::string error;
    ASSERT_TRUE(tagCsvWriteFile(target, "a\r\n", &error)) << error;
    ASSERT_TRUE(tagCsvWriteFile(target, "b\r\n", &error)) << error;
    EXPECT_EQ(fileText(target), "b\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(TagCsvFile, FailureIsReportedAndLeavesNoFile) {
    std::string error;
    const fs::path missing = dir / "no such folder" / "tags.csv";
    EXPECT_FALSE(tagCsvWriteFile(missing.string(), "x", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(missing));

    // The chosen name is a folder: refused by name, the folder stays, and
    // nothing is left beside it.
    const fs::path folder = dir / "taken";
    fs::create_directories(folder / "inside");
    error.clear();
    EXPECT_FALSE(tagCsvWriteFile(folder.string(), "x", &error));
    EXPECT_NE(error.find("taken: it is a folder"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
