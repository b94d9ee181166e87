// A site file as harlowen-cli reads it: what reads is written again and must
// read back the same; a refusal always says why.
#include "fuzzTarget.h"
#include "siteFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Site site;
    std::string error;
    if (!siteFileParse(text, "s.json", &site, &error)) {
        FUZZ_CHECK(error.rfind("s.json: ", 0) == 0);
        return 0;
    }
    Site back;
    FUZZ_CHECK(siteFileParse(siteFileText(site), "s.json", &back, &error));
    FUZZ_CHECK(back == site);
    return 0;
}
