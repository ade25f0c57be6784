// The cost of one frame of the world scene while meat rings are dropped and flown to the heads-up counter, over
// and over (see MeatShower.h). N = 0 is the world's frame without meat.

#include <benchmark/benchmark.h>

#include "BenchWorld.h"
#include "MeatShower.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/services/Log.h"

namespace {

void BM_MeatRingsFlyingToTheCounter(benchmark::State& state) {
    const int rings = static_cast<int>(state.range(0));
    const auto world = bench::LoadWorld();
    engine::Engine& engine = *world;
    std::string error;
    bench::MeatShower* shower = bench::StartMeatShower(engine, rings, error);
    if (!shower) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine.RunFrames(180);  // past the first drop and flight, so the measured frames are the cycle's own
    if (rings > 0 && shower->collected == 0) {
        state.SkipWithError("no meat piece reached the counter");
        return;
    }
    for (auto _ : state) engine.Step();
    state.SetItemsProcessed(state.iterations());
    state.counters["pieces collected"] = static_cast<double>(shower->collected);
    engine::Log::Clear();
}

BENCHMARK(BM_MeatRingsFlyingToTheCounter)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
