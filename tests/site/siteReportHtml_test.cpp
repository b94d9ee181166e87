#include "siteReportHtml.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <nlohmann/json.hpp>

#include "siteReportJson.h"
#include "textCode.h"

namespace {

using nlohmann::json;

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SiteReportHtml, TextsAreEscapedForElementsScriptsAndJson) {
    struct Case {
        std::string in, html;
    } html[] = {
        {"dev001", "dev001"},
        {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {"a \"b\" & c", "a &quot;b&quot; &amp; c"},
        {"三号\xff\xfe", "三号\\xff\\xfe"},  // no UTF-8: shown, escaped
    };
    for (const Case& c : html) EXPECT_EQ(siteHtmlEscaped(c.in), c.html) << c.in;

    EXPECT_EQ(siteScriptJson(R"({"n":"</script><b>&"})"),
              R"({"n":"\u003c/script\u003e\u003cb\u003e\u0026"})");
    struct Script {
        const char* in;
        const char* out;
    } scripts[] = {
        {"a = '</script>';", "a = '<\\/script>';"},
        {"a = '</SCRIPT >';", "a = '<\\/SCRIPT >';"},
        {"s = '<!--';", "s = '<\\!--';"},
        {"if (a</b) x = '</div>';", "if (a</b) x = '</div>';"},
    };
    for (const Script& s : scripts) EXPECT_EQ(siteScriptSafe(s.in), s.out) << s.in;
}

// Whatever a name holds, the JSON in the page reads back as the name (its
// bytes that are no UTF-8 as \xNN) and holds nothing that could end the
// script element; the escaped HTML holds no markup.
RC_GTEST_PROP(SiteReportHtmlLaws, EscapedTextsReadBackAndHoldNoMarkup, (const std::string& name)) {
    const std::string inPage = siteScriptJson(json(textUtf8Escaped(name)).dump());
    RC_ASSERT(inPage.find('<') == std::string::npos);
    RC_ASSERT(json::parse(inPage).get<std::string>() == textUtf8Escaped(name));
    const std::string html = siteHtmlEscaped(name);
    RC_ASSERT(html.find_first_of("<>\"'") == std::string::npos);
    RC_ASSERT(textUtf8Escaped(html) == html);
}

// Names, labels, reasons and addresses that try to break out of the page land
// as text: the page holds only its own script elements and is UTF-8 through.
TEST(SiteReportHtml, AHostileRecordStaysText) {
    const std::string evil = "</script><script>alert(\"x\")</script>'\xff";
    SiteReport r;
    r.run = 1;
    r.runs = {1};
    r.site.name = evil;
    r.startedMs = 1797580800000;
    r.endedMs = r.startedMs + 120000;
    r.site.readers = {{"<b>\"'&", evil, {}, {}}};
    r.site.criteria.expectedTags = {{5, "<b>\"'&", -60}};
    r.readers.resize(1);
    r.readers[0].name = "<b>\"'&";
    r.readers[0].label = evil;
    r.readers[0].sessions = {{"<b>\"'&", evil, r.startedMs, r.startedMs + 60000, evil}};
    r.readers[0].dropsByReason = {{evil, 3}};
    r.readers[0].dropsPerMinute = {{r.startedMs / 1000, 3}};
    r.readers[0].tagsPerMinute = {{r.startedMs / 1000, 1}};
    r.readers[0].rssiHistogram[3] = 1;
    r.unknownReaders = {{r.startedMs, evil, evil, evil}};
    r.slowedDown = {{r.startedMs, evil, evil, evil}};
    r.otherDrops = {{"", evil, evil, r.startedMs / 1000, 1}};
    const SiteVerdict v = siteVerdictOf(r);
    const std::string verdict = siteVerdictJson(r, v);
    const std::string page =
        siteReportHtml(r, v, verdict, "var lib = '</script><!-- not the end';");

    EXPECT_EQ(count(page, "<script"), 4u);  // two of data, the library, the drawing
    EXPECT_EQ(count(page, "</script"), 4u);
    EXPECT_EQ(count(page, "<b>"), 0u);
    EXPECT_EQ(count(page, "<!--"), 0u);
    EXPECT_EQ(textUtf8Escaped(page), page);
    EXPECT_NE(page.find("&lt;/script&gt;&lt;script&gt;alert(&quot;x&quot;)"), std::string::npos);
    // The verdict JSON read back from the page is the one written.
    const std::string open = "<script type=\"application/json\" id=\"verdict-data\">";
    const size_t from = page.find(open) + open.size();
    const json inPage = json::parse(page.substr(from, page.find("</script>", from) - from));
    EXPECT_EQ(inPage, json::parse(verdict));
    EXPECT_EQ(inPage["site"], textUtf8Escaped(evil));
    EXPECT_EQ(inPage["readers"][0]["name"], "<b>\"'&");
}

}  // namespace
