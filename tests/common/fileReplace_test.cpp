/*
 * Checks that replacing a file's contents is all or nothing: the target then holds exactly the new
 * bytes, or a failure leaves what was there. The fixture supplies a temporary folder, and namesIn
 * lists it to show that no temporary file stays behind and no neighbour is lost. Outside Windows
 * the tests also require that the old file's mode is kept and that a symbolic link is followed.
 */
#include "fileReplace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fileText.h"

#ifdef HARLOWEN_PROPERTIES
#include <rapidcheck/gtest.h>
#endif

namespace {

namespace fs = std::filesystem;

// A set, because directory iteration has no defined order and the tests compare whole listings.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().u8string());
    return names;
}

class FileReplace : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("filereplace-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that ended before TearDown may have left files here, which would upset
        // the listings.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ignored;
        // Removing entries needs write and search rights on the folder itself, so the owner's
        // rights are put back before the removal.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
};

// Files of the user's that look like a temporary file of the target are
// never touched, whether the target is new or replaced.
TEST_F(FileReplace, ReplacesTheTargetAndNoNeighbour) {
    const fs::path target = dir / u8"标签 list.csv";
    const std::string neighbours[] = {u8"标签 list.csv.tmp", u8"标签 list.csv.new",
                                      u8"标签 list.csv~"};
    for (const std::string& n : neighbours) std::ofstream(dir / fs::u8path(n)) << "mine " << n;
    std::string error;
    ASSERT_TRUE(fileReplace(target, "first", &error)) << error;
    EXPECT_EQ(fileText(target), "first");
    // The length 13 is 6 + 1 + 6 and must be given, or the string would end at the zero byte. It
    // shows that contents are taken by size and not as a C string.
    ASSERT_TRUE(fileReplace(target, std::string("second\0longer", 13), &error)) << error;
    EXPECT_EQ(fileText(target), std::string("second\0longer", 13));
    // Going from 13 bytes to none shows that nothing of the longer contents remains.
    ASSERT_TRUE(fileReplace(target, "", &error)) << error;
    EXPECT_EQ(fileText(target), "");
    for (const std::string& n : neighbours) EXPECT_EQ(fileText(dir / fs::u8path(n)), "mine " + n);
    // The three neighbours and the target; this also shows that the emptied target still exists,
    // which its empty text alone might not.
    EXPECT_EQ(namesIn(dir).size(), 4u);
}

TEST_F(FileReplace, FailureKeepsTheTargetAndLeavesNothingBeside) {
    std::string error;
    const fs::path missing = dir / "no such folder" / "a.csv";
    // The folder is missing, so the failure comes before any byte is written, and the message has
    // to name the file.
    EXPECT_FALSE(fileReplace(missing, "x", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_NE(error.find("a.csv"), std::string::npos) << error;

    // A folder under the chosen name: written in full, the rename fails.
    const fs::path folder = dir / "taken";
    fs::create_directories(folder / "inside");
    // Emptied so the next check sees the message of the second failure alone.
    error.clear();
    EXPECT_FALSE(fileReplace(folder, std::string(100000, 'x'), &error));
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    // One name is left: the temporary file of the failed rename is gone, and the missing folder of
    // the first case was not created.
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"taken"});
}

#ifdef HARLOWEN_PROPERTIES
// Whatever the file held, it then holds exactly the bytes written, alone.
RC_GTEST_FIXTURE_PROP(FileReplace, WhatIsWrittenIsReadBack, ()) {
    const fs::path target = dir / "data.bin";
    // Tries both a new target and one with earlier contents. Binary mode keeps line ends in the
    // random bytes from being translated.
    if (*rc::gen::arbitrary<bool>())
        std::ofstream(target, std::ios::binary) << *rc::gen::arbitrary<std::string>();
    const std::string bytes = *rc::gen::arbitrary<std::string>();
    std::string error;
    RC_ASSERT(fileReplace(target, bytes, &error));
    RC_ASSERT(fileText(target) == bytes);
    RC_ASSERT(namesIn(dir) == std::set<std::string>{"data.bin"});
}
#endif

#ifndef _WIN32
// The mode of a replaced file stays; a new file gets what the umask leaves.
TEST_F(FileReplace, KeepsTheModeOfTheReplacedFile) {
    const fs::path secret = dir / "secret.ini";
    std::ofstream(secret) << "old";
    // Owner read and write is narrower than a common umask leaves, so a replacement made with
    // default rights would open the file to others.
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    std::string error;
    ASSERT_TRUE(fileReplace(secret, "new", &error)) << error;
    EXPECT_EQ(fileText(secret), "new");
    EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    const fs::path shared = dir / "shared.csv";
    std::ofstream(shared) << "old";
    // The opposite direction: a temporary file created with private rights has to be widened to
    // the old mode before it takes the name.
    const fs::perms groupRead = fs::perms::owner_read | fs::perms::owner_write |
                                fs::perms::group_read | fs::perms::others_read;
    fs::permissions(shared, groupRead);
    ASSERT_TRUE(fileReplace(shared, "new", &error)) << error;
    EXPECT_EQ(fs::status(shared).permissions(), groupRead);

    // What the standard library gives a new file is what the umask leaves.
    const fs::path made = dir / "made";
    std::ofstream(made) << "x";
    const fs::path fresh = dir / "fresh.csv";
    ASSERT_TRUE(fileReplace(fresh, "new", &error)) << error;
    // Compared with a file made in the same process, so the test holds under whatever umask it is
    // run with.
    EXPECT_EQ(fs::status(fresh).permissions(), fs::status(made).permissions());

    // A link is followed: the file it names is replaced, the link stays.
    const fs::path link = dir / "link.ini";
    // The link's text is relative and resolves against the link's own folder, not the working
    // directory, so the replacement has to resolve it the same way.
    fs::create_symlink("secret.ini", link);
    ASSERT_TRUE(fileReplace(link, "through", &error)) << error;
    // Renaming onto the link's own path would have turned it into a regular file and left
    // secret.ini with its old text.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fileText(secret), "through");
    EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}
#endif

}  // namespace
