// The engineer's spreadsheet: any bytes give readers with UTF-8 texts or a
// refusal that names the file; the site made from them reads back.
#include "fuzzTarget.h"
#include "siteCsv.h"
#include "textCode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<SiteCsvRow> rows;
    std::string error;
    if (!siteCsvParse(bytes, "r.csv", &rows, &error)) {
        FUZZ_CHECK(error.rfind("r.csv: ", 0) == 0);
        return 0;
    }
    for (const SiteCsvRow& r : rows)
        FUZZ_CHECK(textUtf8Escaped(r.name + r.label + r.password) == r.name + r.label + r.password);
    std::map<std::string, std::string> passwords;
    const Site site = siteFromCsv(rows, "s", "secrets.json", &passwords);
    Site back;
    FUZZ_CHECK(siteFileParse(siteFileText(site), "s.json", &back, &error));
    FUZZ_CHECK(back == site);
    return 0;
}
