// Start-up: a fresh engine with the game's components loads the world scene and runs its first frame, after
// which the world is active (the pack built from the saved cards, the heads-up display up).

#include <benchmark/benchmark.h>

#include "BenchWorld.h"

#include "engine/services/Log.h"
#include "world/GameplayManager2.h"

namespace {

void BM_StartUp(benchmark::State& state) {
    for (auto _ : state) {
        auto world = bench::LoadWorld();
        world->Step();
        if (!GameplayManager2::Instance() || !GameplayManager2::Instance()->predatorLeader) {
            state.SkipWithError("the world did not start");
            return;
        }
        state.PauseTiming();  // the world's teardown is not start-up
        engine::Log::Clear();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUp)->Iterations(10)->Unit(benchmark::kMicrosecond);

}  // namespace
