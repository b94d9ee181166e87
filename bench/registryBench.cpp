// Cost of one tag report that updates a record already in the registry, with
// 10, 100 and 1000 distinct tags on file. The reports visit the tags in a
// shuffled order, as readers report them, so no lookup is predicted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "tagRegistry.h"
#include "tagView.h"

namespace {

// Tag ids spread over the whole unsigned range, four substations.
uint32_t tagIdOf(int i) { return 0x9E3779B9u * uint32_t(i + 1); }
int32_t substationOf(int i) { return i % 4; }

void updateExisting(benchmark::State& state) {
    const int tags = int(state.range(0));
    tagViewInstall(nullptr);  // redraws draw nothing
    tagRegistryInit();
    for (int i = 0; i < tags; ++i)
        tagRegistryUpdate(tagIdOf(i), substationOf(i), 0, -50, nullptr, 0);

    std::vector<int> order(size_t(tags) * 16);
    for (size_t k = 0; k < order.size(); ++k) order[k] = int(k % size_t(tags));
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    const uint8_t extra[4] = {1, 2, 3, 4};
    size_t k = 0;
    for (auto _ : state) {
        const int i = order[k];
        tagRegistryUpdate(tagIdOf(i), substationOf(i), 0x80, int8_t(-40 - i % 30), extra, 4);
        if (++k == order.size()) k = 0;
    }
    state.SetItemsProcessed(state.iterations());
    if (tagRegistryCounters().count != tags) state.SkipWithError("an update added a record");
}
BENCHMARK(updateExisting)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
