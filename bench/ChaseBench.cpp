// The cost of one frame of the world scene while the leader of a pack of 4 chases a running deer (stick
// released, so it runs along the deer's heading; the other three stand and wait for their turn) among N prey
// standing or escaping around the pack, for N = 10, 30 and 100. A chase that the deer wins is started again
// behind it, outside the timed frames.

#include <benchmark/benchmark.h>

#include "BenchWorld.h"

#include <string>

#include "GameComponents.h"
#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "engine/core/Engine.h"
#include "engine/physics/Terrain.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "world/GameplayManager2.h"

namespace {

void BM_ChaseFrame(benchmark::State& state) {
    const auto preyCount = state.range(0);
    const auto world = bench::LoadWorld();
    engine::Engine& engine = *world;
    auto level = GameplayManager2::Instance();
    auto terrain = engine::Terrain::activeTerrain();
    if (!level || !terrain) {
        state.SkipWithError("the world scene has no orchestrator or terrain");
        return;
    }
    level->UnlockStartingAnimal(AnimalType::PuppyWolf);
    engine.Step();  // the pack is built from the saved cards
    if (level->predators.size() != 2 || !level->predatorLeader) {
        state.SkipWithError("the world scene has not the expected pack");
        return;
    }
    level->isInCave = false;
    auto ground = [&](float x, float z) {
        return engine::Vector3{x, terrain->SampleHeight(engine::Vector3{x, 0.f, z}) + 0.06f, z};
    };
    for (const char* kind : {"BlackWolf", "WhiteWolf"}) {
        auto asset = engine.assets().LoadTemplate(std::string("templates/wolves/") + kind);
        auto& wolf = engine::Instantiate(asset, ground(124.f, 114.f), engine::math::Identity());
        level->predators.emplace_back(wolf.GetComponent<PredatorAnimal>());
    }
    const auto deer = engine.assets().LoadTemplate("templates/prey/Deer");
    for (std::int64_t i = 0; i < preyCount; ++i) {
        const float x = 84.f + static_cast<float>(i % 10) * 9.f, z = 40.f + static_cast<float>(i / 10) * 9.f;
        engine::Instantiate(deer, ground(x, z), engine::math::Euler(0.f, static_cast<float>(i * 37 % 360), 0.f));
    }
    PredatorAnimal& leader = *level->predatorLeader;
    engine::Ref<PreyAnimal> chased;
    auto spawnChased = [&] {
        chased = engine::Instantiate(deer, ground(128.f, 128.f), engine::math::Identity()).GetComponent<PreyAnimal>();
        engine.Step();  // its start step
    };
    spawnChased();

    engine::RoutineHandle chase;
    auto startChase = [&] {
        if (!chased) spawnChased();  // the deer that got away was cleaned up
        leader.joystickDir = {0.f, 0.f};
        const engine::Vector3 behind = chased->body().position() - chased->body().forward() * 8.f;
        if (leader.controller) leader.controller->setEnabled(false);
        leader.body().setPosition(ground(behind.x, behind.z));
        if (leader.controller) leader.controller->setEnabled(true);
        leader.StartChase(*chased);
        chase = leader.currentState;
    };
    startChase();
    engine.RunFrames(30);
    std::int64_t restarts = 0;
    for (auto _ : state) {
        if (!chase.running()) {
            state.PauseTiming();
            startChase();
            ++restarts;
            state.ResumeTiming();
        }
        engine.Step();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["chaseRestarts"] = static_cast<double>(restarts);
    engine::Log::Clear();
}

BENCHMARK(BM_ChaseFrame)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
