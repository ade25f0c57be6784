// The layout containers' pass in a steady frame: N children in a grid that nothing changed, for N from 10 to
// 10,000. The pass only compares what it laid out last time, so it should grow linearly with N and allocate
// nothing (allocs/pass).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "BenchWorld.h"
#include "engine/core/Engine.h"
#include "engine/services/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/RectTransform.h"

namespace {

void BM_GridLayoutPassWithNothingChanged(benchmark::State& state) {
    const auto count = state.range(0);
    engine::Log::SetStderrEnabled(false);
    engine::Engine engine;
    auto& canvas = engine.CreateGameObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    canvas.AddComponent<engine::RectTransform>();
    auto& content = engine.CreateGameObject("Content", &canvas.transform());
    content.AddComponent<engine::RectTransform>();
    content.AddComponent<engine::GridLayout>().columns = 4;
    for (std::int64_t i = 0; i < count; ++i)
        engine.CreateGameObject("Cell", &content.transform()).AddComponent<engine::RectTransform>();
    auto& layouts = engine.system<engine::GridLayoutSystem>();
    layouts.RefreshAll();  // the first layout, so that the measured passes are steady ones
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::HeapAllocations();
        layouts.RefreshAll();
        allocations += bench::HeapAllocations() - before;
    }
    state.counters["allocs/pass"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
    state.SetComplexityN(count);
    engine::Log::Clear();
}

BENCHMARK(BM_GridLayoutPassWithNothingChanged)
    ->RangeMultiplier(10)
    ->Range(10, 10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace
