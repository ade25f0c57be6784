// The cost of a frame of the world scene with the prey spawner running, over five minutes of game time: the
// leader runs east from the first home cave into Deepwood Forest and then steers at the nearest spawned prey
// ahead, letting go of the stick while it chases, as a player does. Reports the time per frame, the prey alive
// (mean and most), the heap allocations per frame and the chases.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "BenchWorld.h"
#include "world/PreyGenerator.h"

namespace {

using engine::Vector3;

// The stick a player would hold to run from `from` toward `to`, with the camera looking along `cameraForward`.
engine::Vector2 StickToward(const Vector3& cameraForward, const Vector3& from, const Vector3& to) {
    Vector3 forward{cameraForward.x, 0.f, cameraForward.z}, want{to.x - from.x, 0.f, to.z - from.z};
    if (glm::length(forward) < 1e-5f || glm::length(want) < 1e-5f) return {0.f, 1.f};
    forward = glm::normalize(forward);
    want = glm::normalize(want);
    const Vector3 right{forward.z, 0.f, -forward.x};
    return glm::normalize(engine::Vector2{glm::dot(want, right), glm::dot(want, forward)});
}

void BM_FiveMinutesWithTheSpawner(benchmark::State& state) {
    auto world = bench::LoadWorld();
    engine::Engine& e = *world;
    e.Step();  // the pack is built at the home cave, the spawner's first attempt
    auto level = GameplayManager2::Instance();
    auto spawner = PreyGenerator::Instance();
    if (!level || !spawner || !level->predatorLeader) {
        state.SkipWithError("the world scene has no orchestrator, spawner or pack");
        return;
    }
    level->isInCave = false;
    std::uint64_t frames = 0, allocations = 0, aliveSum = 0, most = 0, chases = 0;
    bool chasing = false;
    for (auto _ : state) {
        state.PauseTiming();
        PredatorAnimal* leader = level->predatorLeader.get();
        const bool nowChasing = level->curPredator && level->curPredator->predatorState == PredatorAnimal::PredatorState::Chasing;
        if (nowChasing && !chasing) ++chases;
        chasing = nowChasing;
        if (leader && frames % 15 == 0) {
            const Vector3 p = leader->body().position();
            Vector3 target{320.f, 0.f, 140.f};
            if (p.x > 262.f) {
                const double t = static_cast<double>(frames) / 60.0;
                target = {330.f + 40.f * static_cast<float>(std::cos(t / 20.0)), 0.f,
                          150.f + 40.f * static_cast<float>(std::sin(t / 20.0))};
                float best = 1e9f;
                for (const auto& prey : spawner->preySet.Live()) {
                    const Vector3 q = prey->transform().position();
                    const float d = glm::distance(q, p);
                    if (q.x > 262.f && glm::dot(glm::normalize(q - p), leader->body().forward()) > 0.3f && d < best) {
                        best = d;
                        target = q;
                    }
                }
            }
            const Vector3 camera = engine::Camera::main() ? engine::Camera::main()->transform().forward() : Vector3{0, 0, 1};
            leader->joystickDir = chasing ? engine::Vector2{0.f} : StickToward(camera, p, target);
        }
        const std::uint64_t before = bench::HeapAllocations();
        state.ResumeTiming();
        e.Step();
        state.PauseTiming();
        allocations += bench::HeapAllocations() - before;
        const std::uint64_t alive = spawner->preySet.size();
        aliveSum += alive;
        most = std::max(most, alive);
        ++frames;
        state.ResumeTiming();
    }
    const double n = static_cast<double>(frames);
    state.counters["prey alive"] = static_cast<double>(aliveSum) / n;
    state.counters["most alive"] = static_cast<double>(most);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / n;
    state.counters["chases"] = static_cast<double>(chases);
    engine::Log::Clear();
}

// Five minutes of game time at 60 frames a second, in one run.
BENCHMARK(BM_FiveMinutesWithTheSpawner)->Iterations(5 * 60 * 60)->Unit(benchmark::kMicrosecond);

}  // namespace
