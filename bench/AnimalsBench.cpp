// The cost of one frame of the world scene with a pack of 4 wolves on the move (the leader circling under the
// stick, three followers in formation) and N dynamic bodies resting on the ground nearby, for N = 0 and 30.

#include <benchmark/benchmark.h>

#include "BenchWorld.h"

#include "GameComponents.h"
#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Terrain.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "world/GameplayManager2.h"

namespace {

void BM_PackFrame(benchmark::State& state) {
    const auto bodies = state.range(0);
    const auto world = bench::LoadWorld();
    engine::Engine& engine = *world;
    auto level = GameplayManager2::Instance();
    auto terrain = engine::Terrain::activeTerrain();
    if (!level || !terrain || level->predators.size() != 2) {
        state.SkipWithError("the world scene has not the expected pack");
        return;
    }
    auto ground = [&](float x, float z) {
        return engine::Vector3{x, terrain->SampleHeight(engine::Vector3{x, 0.f, z}), z};
    };
    for (const char* kind : {"BlackWolf", "WhiteWolf"}) {
        auto asset = engine.assets().LoadTemplate(std::string("templates/wolves/") + kind);
        auto& wolf = engine::Instantiate(asset, ground(126.f, 114.f), engine::math::Identity());
        level->predators.emplace_back(wolf.GetComponent<PredatorAnimal>());
    }
    for (std::int64_t i = 0; i < bodies; ++i) {
        const float x = 100.f + static_cast<float>(i % 6) * 8.f, z = 90.f + static_cast<float>(i / 6) * 8.f;
        auto& body = engine.CreateGameObject("Body");
        body.SetActive(false);
        body.transform().setPosition(ground(x, z) + engine::Vector3{0.f, 0.6f, 0.f});
        body.AddComponent<engine::BoxCollider>().size = {1.f, 1.f, 1.f};
        body.AddComponent<engine::Rigidbody>().mass = 5.f;
        body.SetActive(true);
    }
    engine.input().SetJoystickDrag(engine::Vector2{0.7f, 0.7f});
    engine.RunFrames(120);  // the pack forms up and the bodies come to rest
    for (auto _ : state) engine.Step();
    state.SetItemsProcessed(state.iterations());
    engine::Log::Clear();
}

BENCHMARK(BM_PackFrame)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace
