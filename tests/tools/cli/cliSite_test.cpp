/*
 * Runs cliSiteInit and cliSiteCheck on real files in a temporary directory. Init turns a CSV of
 * readers into a site file and a separate secrets file, and check reads them back; the tests look
 * at the return codes, the files left behind and the messages written to two temporary streams.
 */
#include "cliSite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "fileText.h"
#include "siteFile.h"

namespace {

namespace fs = std::filesystem;

class CliSite : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // files.
        dir = fs::temp_directory_path() /
              ("cliSite-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        out = std::tmpfile();
        err = std::tmpfile();
    }
    void TearDown() override {
        std::fclose(out);
        std::fclose(err);
        fs::remove_all(dir);
    }
    // Returns all that was written since the test began, not just the latest part: it rewinds
    // first and reads to the end, which leaves later writes appending.
    static std::string drained(std::FILE* f) {
        std::fflush(f);
        std::rewind(f);
        std::string s;
        // The int keeps a 0xFF byte distinct from EOF; the cast comes after the test.
        for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
        return s;
    }
    std::string p(const char* name) { return (dir / name).string(); }
    fs::path dir;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
};

TEST_F(CliSite, InitMakesASiteThatChecksWithPrivatePasswords) {
    // The temporary stream closes at the end of the statement, so the file is complete before init
    // reads it. The byte order mark, CRLF ends and a comma inside quotes must all be accepted.
    std::ofstream(p("三号井.csv")) << "\xEF\xBB\xBFname,label,password\r\ndev001,东门,602417\r\n"
                                      "dev002,\"西,门\",abc\r\n";
    ::umask(022);
    // The empty third argument gives no site name, so the name comes from the CSV file: 三号井.csv
    // gives 三号井.
    ASSERT_EQ(cliSiteInit({p("三号井.csv"), p("site.json"), ""}, out, err), 0) << drained(err);

    Site s;
    std::string error;
    ASSERT_TRUE(siteFileParse(fileText(p("site.json")), "site.json", &s, &error)) << error;
    EXPECT_EQ(s.name, "三号井");
    EXPECT_EQ(s.secretsFile, "site-secrets.json");
    ASSERT_EQ(s.readers.size(), 2u);
    EXPECT_EQ(s.readers[1].label, "西,门");
    // The site file never holds a password.
    EXPECT_EQ(fileText(p("site.json")).find("602417"), std::string::npos);
    struct stat st;
    ASSERT_EQ(::stat(p("site-secrets.json").c_str(), &st), 0);
    // A umask of 022 still lets others read a new file, so 0600 has to come from init itself.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(cliSiteCheck(p("site.json"), out, err), 0) << drained(err);
    EXPECT_NE(drained(out).find("2 readers, every password found"), std::string::npos);
}

TEST_F(CliSite, RefusalsExitTwoNamingWhatIsWrong) {
    std::ofstream(p("r.csv")) << "name,label,password\ndev001,,1\n";
    ASSERT_EQ(cliSiteInit({p("r.csv"), p("site.json"), "s"}, out, err), 0);
    const std::string before = fileText(p("site.json"));
    // The second init must refuse because the site file exists, and leave its content as it was.
    EXPECT_EQ(cliSiteInit({p("r.csv"), p("site.json"), "s"}, out, err), 2);
    EXPECT_EQ(fileText(p("site.json")), before);
    std::ofstream(p("bad.csv")) << "name,label\ndev001,x\n";
    EXPECT_EQ(cliSiteInit({p("bad.csv"), p("b.json"), ""}, out, err), 2);
    EXPECT_FALSE(fs::exists(p("b.json")));

    ::chmod(p("site-secrets.json").c_str(), 0644);
    EXPECT_EQ(cliSiteCheck(p("site.json"), out, err), 2);
    std::ofstream(p("bad.json"))
        << R"({"site":"x","secretsFile":"s","readers":[{"name":"d1","label":7}]})";
    EXPECT_EQ(cliSiteCheck(p("bad.json"), out, err), 2);
    // The messages of all four refusals gather in one stream, so they are read once at the end.
    const std::string said = drained(err);
    EXPECT_NE(said.find("already exists"), std::string::npos) << said;
    EXPECT_NE(said.find("bad.csv: line 1: the first row must name"), std::string::npos) << said;
    EXPECT_NE(said.find("site-secrets.json: permissions 0644"), std::string::npos) << said;
    EXPECT_NE(said.find("bad.json: reader d1: label: must be a text"), std::string::npos) << said;
}

}  // namespace
