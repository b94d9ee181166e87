// What a replaced file keeps on Windows: its attributes, and a read-only
// file itself; a device name is written into, never replaced.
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
    EXPECT_NE(error.find("filereplace-attributes.ini: it is read-only"), std::string::npos)
        << error;
    EXPECT_EQ(fileText(target), "new");
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove(target);
}

// NUL, in whatever folder it is named, takes the bytes as the device it is:
// nothing is made beside it and nothing is refused.
TEST(FileReplaceWin32, DeviceNamesAreWrittenInPlace) {
    const fs::path dir = fs::temp_directory_path() / "filereplace-devices";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    EXPECT_TRUE(fileReplace(L"NUL", "into nothing", &error)) << error;
    EXPECT_TRUE(fileReplace(dir / L"NUL", "into nothing", &error)) << error;
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

// The longest name a folder entry takes saves: the temporary name beside it
// is cut to fit. (255 UTF-16 units; in ASCII, so that Wine's Linux folder,
// which counts UTF-8 bytes, holds it too.)
TEST(FileReplaceWin32, TheLongestNameSaves) {
    const fs::path dir = fs::temp_directory_path() / "filereplace-long";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / (std::wstring(251, L'w') + L".ini");
    std::string error;
    EXPECT_TRUE(fileReplace(target, "new", &error)) << error;
    EXPECT_TRUE(fileReplace(target, "newer", &error)) << error;
    EXPECT_EQ(fileText(target), "newer");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace
