/*
 * Turns one recorded run into an HTML page, a JSON verdict or both. The record is read, the
 * verdict is derived from it once, and the same JSON text goes into the page and the JSON file, so
 * the two cannot disagree. A record or plot library that cannot be read ends with the usage code,
 * a failed write with EXIT_FILE. A run that is not accepted still returns 0; its result is in the
 * text on out.
 */
#include "cliSiteReport.h"

#include <fstream>
#include <sstream>

#include "fileRead.h"
#include "fileReplace.h"
#include "siteReport.h"
#include "siteReportHtml.h"
#include "siteReportJson.h"
#include "siteVerdict.h"
#include "textCode.h"
#include "toolArgs.h"

#ifndef HARLOWEN_PLOT_LIBRARY
#define HARLOWEN_PLOT_LIBRARY "/usr/share/javascript/d3/d3.min.js"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int EXIT_FILE = 9;

// A recorded text for the terminal: control characters cannot move the cursor.
std::string terminalText(const std::string& recorded) {
    // The loop works on bytes after the conversion, so tabs and line breaks become '?' as well.
    // Without the cast, bytes from 0x80 up would be negative where char is signed, would count as
    // below 0x20, and Chinese text would be lost.
    std::string s = textFromUtf8(textUtf8Escaped(recorded));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return s;
}

}  // namespace

const char* cliSitePlotLibraryDefault() { return HARLOWEN_PLOT_LIBRARY; }

int cliSiteReport(const CliSiteReportArgs& a, std::FILE* out, std::FILE* err) {
    const fs::path recordPath = textPath(a.record);
    SiteReport report;
    std::string error;
    if (!siteReportRead(recordPath.u8string(), a.run, &report, &error)) {
        std::fprintf(err, "harlowen-cli: %s\n", terminalText(error).c_str());
        return TOOL_EXIT_USAGE;
    }
    fs::path html = a.htmlFile.empty() ? fs::path() : textPath(a.htmlFile);
    // With neither file named, the page goes beside the record: plant/run.sqlite gives
    // plant/run.html. With a JSON file alone, html stays empty and no plot library is needed.
    if (a.htmlFile.empty() && a.jsonFile.empty()) {
        html = recordPath;
        html.replace_extension(".html");
    }
    const SiteVerdict verdict = siteVerdictOf(report);
    const std::string json = siteVerdictJson(report, verdict);
    if (!html.empty()) {
        const fs::path library =
            a.plotLibrary.empty() ? fs::u8path(HARLOWEN_PLOT_LIBRARY) : textPath(a.plotLibrary);
        std::string source;
        // An empty library file is refused like an unreadable one, before the page is written.
        if (!fileReadWhole(library, &source) || source.empty()) {
            std::fprintf(err,
                         "harlowen-cli: cannot read the plot library %s (Debian's libjs-d3); "
                         "install it or name another with --plot-library\n",
                         textFromUtf8(library.u8string()).c_str());
            return TOOL_EXIT_USAGE;
        }
        if (!fileReplace(html, siteReportHtml(report, verdict, json, source), &error)) {
            std::fprintf(err, "harlowen-cli: %s\n", textFromUtf8(error).c_str());
            return EXIT_FILE;
        }
    }
    // Comes after the page, so a failure here leaves a finished page behind.
    if (!a.jsonFile.empty() && !fileReplace(textPath(a.jsonFile), json, &error)) {
        std::fprintf(err, "harlowen-cli: %s\n", textFromUtf8(error).c_str());
        return EXIT_FILE;
    }
    // Counts readers, not failures: one that fails two criteria counts once here and once under
    // each criterion below.
    int failing = 0;
    for (const SiteReaderVerdict& rv : verdict.readers) failing += rv.passed ? 0 : 1;
    std::fprintf(out, "%s: %s, run %lld: %s; %zu readers, %d not accepted\n",
                 textFromUtf8(recordPath.u8string()).c_str(),
                 terminalText(report.site.name).c_str(), static_cast<long long>(report.run),
                 verdict.passed ? "accepted" : "NOT accepted", verdict.readers.size(), failing);
    for (const SiteCriterionVerdict& cv : verdict.criteria)
        if (!cv.passed)
            std::fprintf(out, "  %s: failed by %zu reader(s)\n", siteCriterionId(cv.criterion),
                         cv.failing.size());
    if (!html.empty()) std::fprintf(out, "%s\n", textFromUtf8(html.u8string()).c_str());
    return 0;
}
