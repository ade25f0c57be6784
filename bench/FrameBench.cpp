// The cost of one frame with N components that have an update, each hosting one routine that waits and does
// not resume (on a game-time wait far in the future, or on a condition that stays false), for N from 100 to
// 10,000: the frame should grow linearly with N.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/services/Log.h"

namespace {

// A component whose update does a token amount of work.
class Ticker : public engine::Component {
public:
    std::uint64_t ticks = 0;
    void Update() override { ++ticks; }
};

engine::Routine WaitFarAhead() { co_await engine::WaitSeconds{1e9f}; }

engine::Routine WaitForFlag(engine::LongLived<const bool> flag) {
    co_await engine::WaitUntil{[flag] { return *flag; }};
}

enum class Wait { FarAhead, FalseCondition };

void RunFrames(benchmark::State& state, Wait wait) {
    const auto count = state.range(0);
    engine::Log::SetStderrEnabled(false);
    engine::Engine engine;
    bool never = false;
    for (std::int64_t i = 0; i < count; ++i) {
        auto& ticker = engine.CreateGameObject("Ticker").AddComponent<Ticker>();
        ticker.StartCoroutine(wait == Wait::FarAhead ? WaitFarAhead() : WaitForFlag(&never));
    }
    engine.Step();  // the start steps, so that the measured frames are steady ones
    if (engine.routines().runningCount() != static_cast<std::size_t>(count)) {
        state.SkipWithError("the routines did not all start");
        return;
    }
    for (auto _ : state) engine.Step();
    state.SetItemsProcessed(state.iterations() * count);
    state.SetComplexityN(count);
    engine::Log::Clear();
}

void BM_FrameWithRoutinesWaitingSeconds(benchmark::State& state) { RunFrames(state, Wait::FarAhead); }
void BM_FrameWithRoutinesWaitingUntil(benchmark::State& state) { RunFrames(state, Wait::FalseCondition); }

BENCHMARK(BM_FrameWithRoutinesWaitingSeconds)
    ->RangeMultiplier(10)
    ->Range(100, 10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_FrameWithRoutinesWaitingUntil)
    ->RangeMultiplier(10)
    ->Range(100, 10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace
