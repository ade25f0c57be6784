// The cost of one frame of the world scene while the leader of a pack of 4 chases a running deer (stick
// released, so it runs along the deer's heading; the other three stand and wait for their turn) among N deer
// escaping around the pack: BM_ChaseFrame for N = 10, 30, 100 and 300, with the cost per prey; and the busiest
// frame, BM_BusiestFrame: the same chase among 30 escaping deer while three rings of meat drop and fly to the
// counter. Both count the heap allocations of a frame. Runs have fixed iteration counts so that they compare.

#include <benchmark/benchmark.h>

#include "BenchWorld.h"
#include "MeatShower.h"

#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/services/Log.h"

namespace {

// Steps the world under the timer; what keeps the chase going runs outside it.
void TimeFrames(benchmark::State& state, bench::HuntWorld& world) {
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        if (world.NeedsKeeping()) {
            state.PauseTiming();
            world.Keep();
            state.ResumeTiming();
        }
        const std::uint64_t before = bench::HeapAllocations();
        world.engine().Step();
        allocations += bench::HeapAllocations() - before;
    }
    const double frames = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
    state.counters["restarts"] = static_cast<double>(world.restarts());
    state.counters["escaping"] = static_cast<double>(world.Escaping());
    engine::Log::Clear();
}

void BM_ChaseFrame(benchmark::State& state) {
    const std::int64_t prey = state.range(0);
    bench::HuntWorld world(prey);
    if (!world.error().empty()) {
        state.SkipWithError(world.error().c_str());
        return;
    }
    TimeFrames(state, world);
    // The time of a frame per deer around the pack: seconds over deer x frames.
    state.counters["per prey"] =
        benchmark::Counter(static_cast<double>(prey) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The chase among 30 deer with 0 or 2,000 static tree trunks standing far from it: the frame should cost about
// the same with them.
void BM_ChaseFrameAmongTrunks(benchmark::State& state) {
    bench::HuntWorld world(30, state.range(0));
    if (!world.error().empty()) {
        state.SkipWithError(world.error().c_str());
        return;
    }
    TimeFrames(state, world);
}

void BM_BusiestFrame(benchmark::State& state) {
    bench::HuntWorld world(30);
    std::string error = world.error();
    bench::MeatShower* shower = error.empty() ? bench::StartMeatShower(world.engine(), 3, error) : nullptr;
    if (!shower) {
        state.SkipWithError(error.c_str());
        return;
    }
    world.engine().RunFrames(60);  // the first rings are down and flying
    TimeFrames(state, world);
    state.counters["pieces collected"] = static_cast<double>(shower->collected);
}

BENCHMARK(BM_ChaseFrame)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChaseFrameAmongTrunks)->Arg(0)->Arg(2000)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusiestFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
