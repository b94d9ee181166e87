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

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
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
    EXPECT_FALSE(fileReplace(missing, "x", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_NE(error.find("a.csv"), std::string::npos) << error;

    // A folder under the chosen name is refused by its name.
    const fs::path folder = dir / "taken";
    fs::create_directories(folder / "inside");
    error.clear();
    EXPECT_FALSE(fileReplace(folder, std::string(100000, 'x'), &error));
    EXPECT_NE(error.find("taken: it is a folder"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"taken"});
}

// The longest name a folder entry takes (255 bytes, here 85 three-byte
// characters) saves: the temporary name beside it is cut to fit, at a
// character's edge.
TEST_F(FileReplace, TheLongestNameSaves) {
    std::string name;
    for (int i = 0; i < 85; ++i) name += u8"标";
    ASSERT_EQ(name.size(), 255u);
    const fs::path target = dir / fs::u8path(name);
    std::string error;
    ASSERT_TRUE(fileReplace(target, "new", &error)) << error;
    ASSERT_TRUE(fileReplace(target, "newer", &error)) << error;
    EXPECT_EQ(fileText(target), "newer");
    EXPECT_EQ(namesIn(dir), std::set<std::string>{name});
}

#ifdef HARLOWEN_PROPERTIES
// Whatever the file held, it then holds exactly the bytes written, alone.
RC_GTEST_FIXTURE_PROP(FileReplace, WhatIsWrittenIsReadBack, ()) {
    const fs::path target = dir / "data.bin";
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
// Only a regular file is replaced. A pipe or a character device is written
// into in place and stays what it was; any other kind of file, a link that
// names nothing and a read-only file are refused with their name, and
// nothing is made beside them.
TEST_F(FileReplace, OnlyRegularFilesAreReplaced) {
    std::string error;

    const fs::path fifo = dir / "live.pcap";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(fileReplace(fifo, "nobody reads", &error));
    EXPECT_NE(error.find("live.pcap: no program reads the pipe"), std::string::npos) << error;
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(fileReplace(fifo, "through the pipe", &error)) << error;
    char got[64] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 16);
    EXPECT_STREQ(got, "through the pipe");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));

    // /dev/null itself, or one made beside the test where the test may (as
    // root) so that a fault never touches the system's.
    fs::path null = "/dev/null";
    if (::geteuid() == 0) {
        null = dir / "null";
        ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    ASSERT_TRUE(fileReplace(null, "into nothing", &error)) << error;
    EXPECT_TRUE(fs::is_character_file(null));

    const fs::path socketPath = dir / "sock";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.native().size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    const fs::path dangling = dir / "dangling.csv";
    fs::create_symlink("nothing-here.csv", dangling);
    const fs::path readOnly = dir / "kept.csv";
    std::ofstream(readOnly) << "old";
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);

    const struct {
        fs::path target;
        const char* why;
    } refused[] = {
        {socketPath, "sock: it is a socket"},
        {dangling, "dangling.csv: the link names no file"},
        {readOnly, "kept.csv: it is read-only"},
    };
    for (const auto& r : refused) {
        error.clear();
        EXPECT_FALSE(fileReplace(r.target, "x", &error)) << r.target;
        EXPECT_NE(error.find(r.why), std::string::npos) << error;
    }
    ::close(sock);
    EXPECT_EQ(fs::symlink_status(socketPath).type(), fs::file_type::socket);
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(fileText(readOnly), "old");
    std::set<std::string> want = {"live.pcap", "sock", "dangling.csv", "kept.csv"};
    if (null.parent_path() == dir) want.insert("null");
    EXPECT_EQ(namesIn(dir), want);
}

// The mode of a replaced file stays; a new file gets what the umask leaves.
TEST_F(FileReplace, KeepsTheModeOfTheReplacedFile) {
    const fs::path secret = dir / "secret.ini";
    std::ofstream(secret) << "old";
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    std::string error;
    ASSERT_TRUE(fileReplace(secret, "new", &error)) << error;
    EXPECT_EQ(fileText(secret), "new");
    EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    const fs::path shared = dir / "shared.csv";
    std::ofstream(shared) << "old";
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
    EXPECT_EQ(fs::status(fresh).permissions(), fs::status(made).permissions());

    // A link is followed: the file it names is replaced, the link stays.
    const fs::path link = dir / "link.ini";
    fs::create_symlink("secret.ini", link);
    ASSERT_TRUE(fileReplace(link, "through", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fileText(secret), "through");
    EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}
#endif

}  // namespace
