// The report as a customer opens it: harlowen-cli site report on a record
// made through the writer, the page loaded in headless Chromium (offline, in
// a network namespace of its own where one can be made), its DOM read back
// after the page's script ran.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "siteRecordWriter.h"
#include "spawnedProgram_posix.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int64_t T0 = 1797580800000;
constexpr int64_t MIN = 60000;

std::string readWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// Chromium started in a network namespace of its own when one can be made,
// so nothing it does reaches a network; told to resolve nothing besides.
std::vector<std::string> browserCommand() {
    std::vector<std::string> wrap;
    for (std::vector<std::string> w :
         {std::vector<std::string>{"unshare", "--net"},
          std::vector<std::string>{"unshare", "--net", "--map-root-user"}}) {
        std::vector<std::string> probe = w;
        probe.push_back("true");
        SpawnedProgram p(probe);
        if (p.started() && p.finish(std::chrono::seconds(10), nullptr, nullptr) == 0) {
            wrap = w;
            break;
        }
    }
    wrap.push_back("chromium");
    return wrap;
}

struct Fixture {
    fs::path dir;
    fs::path record, html, json;
};

Site hostileSite() {
    Site s;
    s.name = "三号矿井 </script><script>alert('x')</script>";
    s.secretsFile = "secrets.json";
    s.readers = {{"dev001", "一号巷道口", {0, 1}, {}},
                 {"<i>\"'&x", "</script><!--<b>二号", {}, {}},
                 {"dev003", "井底 \"车场\"", {}, {}}};
    s.criteria.minUptimePercent = 90;
    s.criteria.maxDropsPerMinute = 2;
    s.criteria.expectedTags = {{1001, "dev001", -70}, {2001, "<i>\"'&x", -60}};
    return s;
}

// Twenty minutes: dev001 hears well throughout; the second reader times out
// with a reason holding markup and bytes that are no UTF-8 and drops too
// many; dev003 never logs in. Names not in the site, an address slowed down.
void writeRecord(const fs::path& path) {
    const Site site = hostileSite();
    const std::string odd = site.readers[1].name;
    SiteRecord record;
    std::string error;
    ASSERT_TRUE(record.open(path.string(), site, T0, &error)) << error;
    {
        SiteRecordWriter writer(
            record, [](const std::string& why) { ADD_FAILURE() << why; }, 60000);
        writer.readerIn("dev001", "127.0.0.1:40001", T0 + 500);
        writer.readerIn(odd, "127.0.0.1:40002", T0 + 800);
        for (int m = 0; m < 20; ++m) {
            const int64_t t = T0 + m * MIN + 1000;
            for (uint32_t tag = 0; tag < uint32_t(3 + m % 4); ++tag)
                writer.tagReport("dev001", int(tag % 2), 1001 + tag, -45 - int(tag) * 9, false, t);
            if (m < 8) writer.tagReport(odd, 0, 2001, -58 - m, m == 3, t);
        }
        writer.readerOut(odd, "</script>\xff\xfe<script>alert(1)</script>", T0 + 8 * MIN);
        writer.event({T0 + 8 * MIN, odd, "readerOut", R"({"reason":"time-out"})"});
        for (int i = 0; i < 4; ++i) writer.dropped(odd, "127.0.0.1:40002", "crc", T0 + 4 * MIN);
        writer.dropped("dev001", "127.0.0.1:40001", "length", T0 + 4 * MIN);
        writer.dropped("", "127.0.0.1:50000", "name refused", T0 + 9 * MIN);
        writer.event({T0 + 9 * MIN, "", "unknownReader",
                      R"({"name":"</script><svg onload=alert(1)>","address":"127.0.0.1:50000"})"});
        writer.event({T0 + 10 * MIN, "", "slowedDown", R"({"address":"127.0.0.1:50000"})"});
        writer.event({T0 + 2 * MIN, "dev001", "substations", R"({"states":[0,1,2,3]})"});
        writer.kernelDropped(3, T0 + 5 * MIN);
        writer.flush();
    }
    record.close(T0 + 20 * MIN);
}

std::vector<std::string> all(const std::string& text, const std::string& pattern) {
    std::vector<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        out.push_back((*it)[1].str());
    return out;
}

TEST(SiteReportBrowser, ThePageDrawsEveryPlotWithoutAnErrorAndShowsTheJsonVerdicts) {
    const fs::path dir =
        fs::temp_directory_path() / ("siteReportBrowser-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path record = dir / "站点记录.sqlite", html = dir / "报告.html",
                   verdictFile = dir / "verdict.json";
    writeRecord(record);
    {
        SpawnedProgram cli({HARLOWEN_CLI, "site", "report", record.string(), "--html",
                            html.string(), "--json", verdictFile.string()});
        std::string out, err;
        ASSERT_EQ(cli.finish(std::chrono::seconds(60), &out, &err), 0) << out << err;
        EXPECT_NE(out.find("NOT accepted"), std::string::npos) << out;
    }
    const json verdict = json::parse(readWhole(verdictFile));
    const std::string page = readWhole(html);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.find("src=\"http"), std::string::npos);
    EXPECT_EQ(page.find("href=\"http"), std::string::npos);

    if (!onPath("chromium"))
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
    std::vector<std::string> argv = browserCommand();
    for (const char* a : {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                          "--disable-background-networking", "--disable-component-update",
                          "--disable-sync", "--host-resolver-rules=MAP * ~NOTFOUND",
                          "--enable-logging=stderr", "--v=0", "--virtual-time-budget=10000"})
        argv.push_back(a);
    argv.push_back("--user-data-dir=" + (dir / "profile").string());
    argv.push_back("--dump-dom");
    argv.push_back("file://" + html.string());
    std::string dom, log;
    {
        SpawnedProgram browser(argv);
        ASSERT_TRUE(browser.started());
        ASSERT_EQ(browser.finish(std::chrono::seconds(90), &dom, &log), 0) << log;
    }

    // No console message at all: the page logs only its errors.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.find(":CONSOLE"), std::string::npos) << line;
    EXPECT_NE(dom.find("data-errors=\"0\""), std::string::npos);
    EXPECT_NE(dom.find("data-ready=\"1\""), std::string::npos);
    // Nothing from the record ran or became an element.
    EXPECT_EQ(dom.find("<svg onload"), std::string::npos);
    EXPECT_EQ(dom.find("<i>"), std::string::npos);

    // Every plot drew each of its points: the page counts the marks it drew.
    const std::regex plotRe(R"(<div class="plot"[^>]*>)");
    size_t plots = 0, drawn = 0;
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), plotRe);
         it != std::sregex_iterator(); ++it, ++plots) {
        const std::string tag = it->str();
        const auto expected = all(tag, R"(data-expected="(\d+)\")");
        const auto points = all(tag, R"(data-points="(\d+)\")");
        ASSERT_EQ(expected.size(), 1u) << tag;
        ASSERT_EQ(points.size(), 1u) << tag;
        EXPECT_EQ(points[0], expected[0]) << tag;
        drawn += points[0] != "0" ? 1 : 0;
    }
    const size_t readers = verdict["readers"].size();
    EXPECT_EQ(plots, 2 + 4 * readers);
    // Empty: dev003's four, dev001's timeline is not; the other reader's
    // plots all have points.
    EXPECT_EQ(drawn, plots - 4);

    // The verdicts on the page are the JSON's.
    const auto site = all(dom, R"(<div id="verdict"[^>]*data-passed="(true|false)\")");
    ASSERT_EQ(site.size(), 1u);
    EXPECT_EQ(site[0], verdict["passed"].get<bool>() ? "true" : "false");
    const auto criteria = all(dom, R"(data-criterion="([a-zA-Z]+)\")");
    const auto criteriaPassed =
        all(dom, R"(data-criterion="[a-zA-Z]+" data-passed="(true|false)\")");
    ASSERT_EQ(criteria.size(), verdict["criteria"].size());
    ASSERT_EQ(criteriaPassed.size(), criteria.size());
    for (size_t i = 0; i < criteria.size(); ++i) {
        EXPECT_EQ(criteria[i], verdict["criteria"][i]["criterion"]);
        EXPECT_EQ(criteriaPassed[i] == "true", verdict["criteria"][i]["passed"].get<bool>())
            << criteria[i];
    }
    const auto rows = all(dom, R"(<tr class="reader-row"[^>]*data-passed="(true|false)\")");
    const auto uptimes = all(dom, R"(<td>([0-9.]+)%</td>)");
    ASSERT_EQ(rows.size(), readers);
    ASSERT_EQ(uptimes.size(), readers);
    for (size_t i = 0; i < readers; ++i) {
        EXPECT_EQ(rows[i] == "true", verdict["readers"][i]["passed"].get<bool>()) << i;
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.2f",
                      verdict["readers"][i]["uptimePercent"].get<double>());
        EXPECT_EQ(uptimes[i], expected) << i;
    }
    const auto tags = all(dom, R"(<tr class="expected-tag"[^>]*data-passed="(true|false)\")");
    ASSERT_EQ(tags.size(), verdict["expectedTags"].size());
    for (size_t i = 0; i < tags.size(); ++i)
        EXPECT_EQ(tags[i] == "true", verdict["expectedTags"][i]["passed"].get<bool>()) << i;
    EXPECT_EQ(verdict["passed"], false);
    EXPECT_EQ(verdict["readers"][0]["passed"], true);
    fs::remove_all(dir);
}

// What the command refuses: a file that is no record, a plot library that is
// not there, a page it may not write; each with its exit code and the name.
TEST(SiteReportBrowser, TheCommandRefusesWithItsExitCodes) {
    const fs::path dir =
        fs::temp_directory_path() / ("siteReportCli-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    const fs::path record = dir / "r.sqlite", text = dir / "readers.csv";
    writeRecord(record);
    std::ofstream(text) << "name,label,password\n";
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string said;
    } cases[] = {
        {{text.string()}, 2, text.string() + ": not a site record"},
        {{record.string(), "--run", "7"}, 2, ": holds no run 7"},
        {{record.string(), "--plot-library", (dir / "none.js").string()},
         2,
         "cannot read the plot library"},
        {{record.string(), "--html", (dir / "folder").string()}, 9, "folder"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {HARLOWEN_CLI, "site", "report"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SpawnedProgram cli(argv);
        std::string out, err;
        EXPECT_EQ(cli.finish(std::chrono::seconds(60), &out, &err), c.exit) << c.said;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
    // Only --json: no page, and no plot library needed.
    SpawnedProgram cli({HARLOWEN_CLI, "site", "report", record.string(), "--json",
                        (dir / "v.json").string(), "--plot-library", (dir / "none.js").string()});
    std::string out, err;
    EXPECT_EQ(cli.finish(std::chrono::seconds(60), &out, &err), 0) << err;
    EXPECT_TRUE(fs::exists(dir / "v.json"));
    EXPECT_FALSE(fs::exists(dir / "r.html"));
    fs::remove_all(dir);
}

}  // namespace
