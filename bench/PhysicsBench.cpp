// The cost of one frame (1/60 s, so one fixed step on most frames) with 4 character controllers walking in
// circles over a bumpy terrain, among 30 other bodies: dynamic boxes and spheres, static tree trunks and trigger
// zones. Also the cost of single queries in that world (each first takes the transforms of every collider).

#include <benchmark/benchmark.h>

#include "BenchWorld.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/Terrain.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/services/Log.h"

namespace {

using engine::Vector3;

// Walks its controller around a circle with gravity, one move per fixed step, and looks at the ground ahead.
class Walker : public engine::Component {
public:
    float phase = 0;
    engine::CharacterController* controller = nullptr;
    float fall = 0;
    void FixedUpdate() override {
        const float dt = engine::Clock::kFixedDeltaTime;
        phase += dt;
        fall = controller->isGrounded() ? -1.f : fall - 9.81f * dt;
        const Vector3 heading{std::cos(phase), 0, std::sin(phase)};
        controller->Move(heading * (4.f * dt) + Vector3(0, fall * dt, 0));
        engine::Physics::Raycast(transform().position() + heading + Vector3(0, 2, 0), {0, -1, 0}, 5);
    }
};

struct World {
    std::unique_ptr<engine::Engine> engine;
};

World MakeWorld() {
    engine::Log::SetStderrEnabled(false);
    World w;
    w.engine = std::make_unique<engine::Engine>();
    engine::Engine& e = *w.engine;
    engine::GameObject& ground = e.CreateGameObject("Ground");
    ground.transform().setPosition({-32, 0, -32});
    auto& terrain = ground.AddComponent<engine::Terrain>();
    terrain.terrainData = engine::TerrainData::FromFunction(65, {64, 4, 64}, [](float x, float z) {
        return 1.f + 0.5f * std::sin(x * 13.f) * std::cos(z * 9.f);
    });
    ground.AddComponent<engine::TerrainCollider>();

    for (int i = 0; i < 30; ++i) {
        const float a = float(i) * 0.7f;
        const Vector3 at{std::cos(a) * (6.f + float(i) * 0.5f), 4.f + float(i % 5), std::sin(a) * (6.f + float(i) * 0.5f)};
        engine::GameObject& g = e.CreateGameObject("Body" + std::to_string(i));
        g.transform().setPosition(at);
        switch (i % 3) {
            case 0:  // a dynamic box
                g.AddComponent<engine::Rigidbody>();
                g.AddComponent<engine::BoxCollider>().size = Vector3(0.6f);
                break;
            case 1:  // a dynamic ball
                g.AddComponent<engine::Rigidbody>();
                g.AddComponent<engine::SphereCollider>().radius = 0.4f;
                break;
            default: {  // a tree trunk with a trigger zone around it
                auto& trunk = g.AddComponent<engine::CapsuleCollider>();
                trunk.radius = 0.3f;
                trunk.height = 6;
                auto& zone = g.AddComponent<engine::SphereCollider>();
                zone.radius = 2;
                zone.isTrigger = true;
                break;
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        engine::GameObject& wolf = e.CreateGameObject("Wolf" + std::to_string(i));
        wolf.transform().setPosition({float(i) * 3.f - 4.5f, 4, 0});
        auto& cc = wolf.AddComponent<engine::CharacterController>();
        cc.center = {0, 1, 0};
        auto& walker = wolf.AddComponent<Walker>();
        walker.controller = &cc;
        walker.phase = float(i);
    }
    e.RunFrames(120);  // the bodies settle and the walkers are under way
    return w;
}

void BM_PhysicsFrame(benchmark::State& state) {
    World w = MakeWorld();
    for (auto _ : state) w.engine->Step(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhysicsFrame);

// The same frame with N static tree trunks (capsules without a body) around the walkers' ground: trunks that
// do not move are not synced again, so the frame should cost about the same for 0 and 2,000.
void BM_PhysicsFrameAmongTrunks(benchmark::State& state) {
    World w = MakeWorld();
    bench::PlantTrunks(*w.engine, state.range(0), {40.f, -100.f}, {240.f, 100.f});
    w.engine->RunFrames(2);
    for (auto _ : state) w.engine->Step(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhysicsFrameAmongTrunks)->Arg(0)->Arg(2000)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_RaycastInThatWorld(benchmark::State& state) {
    World w = MakeWorld();
    float x = 0;
    for (auto _ : state) {
        x = x > 20 ? -20 : x + 0.37f;
        benchmark::DoNotOptimize(engine::Physics::Raycast({x, 20, 3}, {0, -1, 0}));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaycastInThatWorld);

void BM_ControllerMoveInThatWorld(benchmark::State& state) {
    World w = MakeWorld();
    auto cc = w.engine->Find("Wolf0")->GetComponent<engine::CharacterController>();
    float phase = 0;
    for (auto _ : state) {
        phase += 0.02f;
        benchmark::DoNotOptimize(cc->Move({0.08f * std::cos(phase), -0.02f, 0.08f * std::sin(phase)}));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerMoveInThatWorld);

}  // namespace
