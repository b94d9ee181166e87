/*
 * Tests how the passwords of a site's readers are gathered from a JSON secrets file and from
 * password files, and how such a file is kept to its owner. The fixture gives a test its own
 * directory, write() puts files there with chosen mode bits, and site() describes two readers
 * whose passwords come by different routes. sitePasswords() then fills a map or an error text. The
 * last test goes the other way: prepare a file, replace its contents, then check its mode.
 */
#include "siteSecrets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "fileReplace.h"

namespace {

namespace fs = std::filesystem;

class SiteSecrets : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep suites that run at once apart; a directory left under the
        // same name is removed first.
        dir = fs::temp_directory_path() /
              ("siteSecrets-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& bytes, mode_t mode) {
        // The unnamed stream is destroyed at the end of this statement, so the file is written and
        // closed before chmod sets the exact mode, whatever the umask.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        ::chmod((dir / name).c_str(), mode);
    }
    Site site() {
        Site s;
        s.name = "x";
        s.secretsFile = "secrets.json";
        // Only dev002 names a password file, so dev001's password has to come from secrets.json.
        s.readers = {{"dev001", "", {}, {}}, {"dev002", "", {}, "dev002.pw"}};
        return s;
    }
    fs::path dir;
};

TEST_F(SiteSecrets, PasswordsComeFromTheSecretsFileAndEachPasswordFile) {
    write("secrets.json", R"({"dev001": "甲123", "other": "x"})", 0600);
    // Only the first line counts and its CR LF is dropped, giving secret2; mode 0400 is as
    // acceptable as 0600.
    write("dev002.pw", "secret2\r\nignored\n", 0400);
    std::map<std::string, std::string> pw;
    std::string error;
    ASSERT_TRUE(sitePasswords(site(), dir, &pw, &error)) << error;
    EXPECT_EQ(pw, (std::map<std::string, std::string>{{"dev001", "甲123"}, {"dev002", "secret2"}}));
}

// As a private key: any read, write or run bit for group or others refuses it.
TEST_F(SiteSecrets, AFileOthersMayReadIsRefused) {
    for (mode_t mode : {0644, 0640, 0604, 0620, 0601}) {
        write("secrets.json", R"({"dev001": "a"})", mode);
        write("dev002.pw", "b", 0600);
        std::map<std::string, std::string> pw;
        std::string error;
        EXPECT_FALSE(sitePasswords(site(), dir, &pw, &error)) << std::oct << mode;
        EXPECT_NE(error.find("secrets.json: permissions"), std::string::npos) << error;
        EXPECT_TRUE(pw.empty());

        // Roles swapped: the secrets file is now private, so the refusal must come from dev002.pw
        // and the message must open with that reader.
        write("secrets.json", R"({"dev001": "a"})", 0600);
        write("dev002.pw", "b", mode);
        error.clear();
        EXPECT_FALSE(sitePasswords(site(), dir, &pw, &error)) << std::oct << mode;
        EXPECT_EQ(error.rfind("reader dev002: ", 0), 0u) << error;
        EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
    }
}

TEST_F(SiteSecrets, AMissingOrBadPasswordNamesTheReader) {
    // The long password has 17 bytes, one over the limit; the last text breaks off inside a
    // string, so it cannot be parsed.
    struct Case {
        const char* secrets;
        const char* error;
    } cases[] = {
        {R"({"dev003": "a"})", "secrets.json: reader dev001: no password"},
        {R"({"dev001": 1})", "reader dev001: password must be a text of at most 16 bytes"},
        {R"({"dev001": "12345678901234567"})", "reader dev001: password must be a text"},
        {R"(["dev001"])", "not a JSON object of device names and passwords"},
        {R"({"dev001": "zq9s)", "not a JSON object of device names and passwords"},
    };
    write("dev002.pw", "b", 0600);
    for (const Case& c : cases) {
        write("secrets.json", c.secrets, 0600);
        std::map<std::string, std::string> pw;
        std::string error;
        EXPECT_FALSE(sitePasswords(site(), dir, &pw, &error)) << c.secrets;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.secrets << "\n  gave: " << error;
        // A broken secrets file never has its bytes quoted back.
        EXPECT_EQ(error.find("zq9s"), std::string::npos) << error;
    }
    fs::remove(dir / "dev002.pw");
    write("secrets.json", R"({"dev001": "a"})", 0600);
    std::map<std::string, std::string> pw;
    std::string error;
    EXPECT_FALSE(sitePasswords(site(), dir, &pw, &error));
    EXPECT_EQ(error.rfind("reader dev002: ", 0), 0u) << error;
}

// The writer keeps a file's mode, so a prepared secrets file stays private,
// even one that was open to others before.
TEST_F(SiteSecrets, APreparedSecretsFileIsWrittenPrivately) {
    const fs::path fresh = dir / "fresh.json", open = dir / "open.json";
    write("open.json", "{}", 0644);
    for (const fs::path& f : {fresh, open}) {
        std::string error;
        ASSERT_TRUE(siteSecretFilePrepare(f, &error)) << error;
        ASSERT_TRUE(fileReplace(f, siteSecretsText({{"d", "p"}}), &error)) << error;
        struct stat st;
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
        EXPECT_TRUE(siteSecretFileCheck(f, &error)) << error;
    }
}

}  // namespace
