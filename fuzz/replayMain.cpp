// Runs a fuzz target without libFuzzer: every input built into the program
// (the target's committed corpus), then each file or folder named on the
// command line. The normal builds run it as a regression test; a broken
// invariant or a sanitizer report fails it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzzCorpus.h"
#include "fuzzTarget.h"

namespace {

void runOne(const uint8_t* data, size_t size) {
    // Exactly the input's size, as libFuzzer hands it over.
    std::vector<uint8_t> copy(data, data + size);
    LLVMFuzzerTestOneInput(copy.data(), copy.size());
}

bool runFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
    runOne(bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    size_t count = 0;
    for (size_t i = 0; i < fuzzCorpusSize; ++i) {
        runOne(fuzzCorpus[i].data, fuzzCorpus[i].size);
        ++count;
    }
    for (int a = 1; a < argc; ++a) {
        const std::filesystem::path path(argv[a]);
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
                if (entry.is_regular_file() && runFile(entry.path())) ++count;
            }
        } else if (runFile(path)) {
            ++count;
        } else {
            std::fprintf(stderr, "cannot read %s\n", argv[a]);
            return 2;
        }
    }
    if (count == 0) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    std::printf("%zu inputs replayed\n", count);
    return 0;
}
