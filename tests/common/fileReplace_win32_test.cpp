// What a replaced file keeps on Windows: its attributes, and a read-only
// file itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fileReplace.h"
#include "fileText.h"

namespace {

namespace fs = std::filesystem;

TEST(FileReplaceWin32, KeepsTheAttributesOfTheReplacedFile) {
    const fs::path target = fs::temp_directory_path() / "filereplace-attributes.ini";
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ofstream(target) << "old";
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    std::string error;
    EXPECT_TRUE(fileReplace(target, "new", &error)) << error;
    EXPECT_EQ(fileText(target), "new");
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN,
              DWORD(FILE_ATTRIBUTE_HIDDEN));

    // A read-only file is left as it is.
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(fileReplace(target, "newer", &error));
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    EXPECT_EQ(fileText(target), "new");
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove(target);
}

}  // namespace
