// Writes a site record as a run does, until killed: after each transaction
// it prints "committed N" (N tag reports in the record so far), so a test
// can kill it at any moment and check what the record holds. Bounded to 30 s.
#include <chrono>
#include <cstdio>

#include "siteRecordWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Site site;
    site.name = "kill";
    site.secretsFile = "s";
    site.readers = {{"dev001", "", {}, {}}};
    SiteRecord record;
    std::string error;
    if (!record.open(argv[1], site, 0, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    SiteRecordWriter writer(record, [](const std::string& why) {
        std::fprintf(stderr, "record failed: %s\n", why.c_str());
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    long total = 0;
    for (int64_t second = 0; std::chrono::steady_clock::now() < end; ++second) {
        for (uint32_t tag = 0; tag < 200; ++tag, ++total)
            writer.tagReport("dev001", int(tag % 34), tag, -60, false, second * 1000);
        writer.flush();
        std::printf("committed %ld\n", total);
        std::fflush(stdout);
    }
    record.close(1);
    return 0;
}
