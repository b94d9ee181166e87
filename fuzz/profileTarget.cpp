// Profiles and set --json files: outside files read into a reader's settings.
// Input: kind, version, a length byte and the reply's payload as in the
// fields target, a flag byte (bit 0: take the personal fields), then the
// file's text.
#include <string>

#include "fuzzDeviceInfo.h"
#include "fuzzTarget.h"
#include "readerProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader in(data, size);
    const DeviceInfo info = fuzzDeviceInfo(in);
    const bool takePersonal = (in.byte() & 1) != 0;
    const std::vector<uint8_t> rest = in.rest();
    const std::string file(rest.begin(), rest.end());

    const ReaderSettings r = readerSettingsFromInfo(info);
    const std::string before = settingsJson(r, true);
    (void)profileKind(file);
    (void)profileCarriesPersonal(file);

    // A refused file changes nothing and says why.
    ReaderSettings merged = r;
    ProfileProblem problem;
    if (!profileMerge(merged, file, takePersonal, &problem)) {
        FUZZ_CHECK(!problem.reason.empty());
        FUZZ_CHECK(settingsJson(merged, true) == before);
    } else {
        FUZZ_CHECK(merged.kind == r.kind);
        (void)settingsCheck(merged, &problem);
        (void)profileJson(merged, takePersonal);
    }

    // Loaded as the GUI loads, and given as apply's options: a refusal
    // changes nothing.
    ReaderSettings loaded = r;
    if (!profileLoad(
            loaded, file, [&] { return takePersonal; }, &problem))
        FUZZ_CHECK(settingsJson(loaded, true) == before);
    for (const char* field : {"deviceId", "ipAddress"}) {
        ReaderSettings given = merged;
        const std::string was = settingsJson(given, true);
        if (!profileSetGiven(given, field, file, &problem)) {
            FUZZ_CHECK(!problem.reason.empty());
            FUZZ_CHECK(settingsJson(given, true) == was);
        }
    }

    ReaderSettings applied = r;
    ProfileProblem applyProblem;
    if (!settingsApplyJson(applied, file, &applyProblem)) FUZZ_CHECK(!applyProblem.reason.empty());
    return 0;
}
