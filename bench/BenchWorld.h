#pragma once
// The world scene for frame benchmarks: an engine with the game's components, the tutorial done, the log quiet;
// a pack of four wolves chasing a deer among N escaping prey; and a count of heap allocations.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameComponents.h"
#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Terrain.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Log.h"
#include "engine/services/PreferenceStore.h"
#include "framework/ColliderHandler.h"
#include "world/GameplayManager2.h"

namespace bench {

inline std::unique_ptr<engine::Engine> LoadWorld() {
    engine::Log::SetStderrEnabled(false);
    auto engine = std::make_unique<engine::Engine>();
    RegisterGame(*engine);
    engine->prefs().SetInt("tutorial", 0);
    engine->scenes().LoadScene("OpenWorld");
    return engine;
}

// Plants `count` static tree trunks (capsules without a body, as the terrain's trees have) on a grid over the
// square from `from` to `to` (x and z), standing on the active terrain where there is one, under one parent.
inline void PlantTrunks(engine::Engine& engine, std::int64_t count, engine::Vector2 from, engine::Vector2 to) {
    engine::GameObject& trees = engine.CreateGameObject("Trunks");
    const auto side = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    const engine::Ref<engine::Terrain> terrain = engine::Terrain::activeTerrain();
    for (std::int64_t i = 0; i < count; ++i) {
        const float x = from.x + (to.x - from.x) * (static_cast<float>(i % side) + 0.5f) / static_cast<float>(side);
        const float z = from.y + (to.y - from.y) * (static_cast<float>(i / side) + 0.5f) / static_cast<float>(side);
        const float y = terrain ? terrain->SampleHeight(engine::Vector3{x, 0.f, z}) : 0.f;
        engine::GameObject& trunk = engine.CreateGameObject("Trunk", &trees.transform());
        trunk.transform().setPosition({x, y + 3.f, z});
        auto& capsule = trunk.AddComponent<engine::CapsuleCollider>();
        capsule.radius = 0.4f;
        capsule.height = 6.f;
    }
}

// Heap allocations made on any thread since the program started (operator new of every form counts once).
std::uint64_t HeapAllocations();

// The world scene with a pack of four (the leader, the pup, a black and a white wolf) whose leader chases a
// deer that runs from it, among `preyCount` deer that the leader touched, so that they escape too. A chase that
// the deer wins and escaping deer that left the world are started again outside the timed frames (Keep).
class HuntWorld {
public:
    // `trunks` static tree trunks stand on the far side of the world, away from the chase.
    explicit HuntWorld(std::int64_t preyCount, std::int64_t trunks = 0) : world_(LoadWorld()), engine_(*world_) {
        level_ = GameplayManager2::Instance();
        terrain_ = engine::Terrain::activeTerrain();
        if (!level_ || !terrain_) {
            error_ = "the world scene has no orchestrator or terrain";
            return;
        }
        level_->UnlockStartingAnimal(AnimalType::PuppyWolf);
        engine_.Step();  // the pack is built from the saved cards
        if (level_->predators.size() != 2 || !level_->predatorLeader) {
            error_ = "the world scene has not the expected pack";
            return;
        }
        level_->isInCave = false;
        for (const char* kind : {"BlackWolf", "WhiteWolf"}) {
            auto asset = engine_.assets().LoadTemplate(std::string("templates/wolves/") + kind);
            auto& wolf = engine::Instantiate(asset, Ground(124.f, 114.f), engine::math::Identity());
            level_->predators.emplace_back(wolf.GetComponent<PredatorAnimal>());
        }
        deer_ = engine_.assets().LoadTemplate("templates/prey/Deer");
        PlantTrunks(engine_, trunks, {300.f, 300.f}, {500.f, 500.f});
        leader_ = level_->predatorLeader;
        engine_.Step();
        for (std::int64_t i = 0; i < preyCount; ++i) prey_.push_back(SpawnEscaping(i));
        StartChase();
        engine_.RunFrames(30);
        if (level_->predators.size() != 4) error_ = "the pack is not four";
    }

    engine::Engine& engine() { return engine_; }
    const std::string& error() const { return error_; }
    bool Chasing() const { return chase_.running(); }
    std::int64_t restarts() const { return restarts_; }
    // How many of the deer around the pack are escaping.
    std::int64_t Escaping() const {
        std::int64_t n = 0;
        for (const auto& p : prey_)
            if (p && p->preyState == PreyAnimal::PreyState::Escaping) ++n;
        return n;
    }

    // Between timed frames: a new chase when the deer got away, a new escaping deer for each one that is gone.
    void Keep() {
        bool restarted = false;
        if (!chase_.running()) {
            StartChase();
            restarted = true;
        }
        for (std::size_t i = 0; i < prey_.size(); ++i)
            if (!prey_[i]) {
                prey_[i] = SpawnEscaping(static_cast<std::int64_t>(i));
                restarted = true;
            }
        if (restarted) ++restarts_;
    }
    bool NeedsKeeping() const {
        if (!chase_.running()) return true;
        for (const auto& p : prey_)
            if (!p) return true;
        return false;
    }

    engine::Vector3 Ground(float x, float z) const {
        return engine::Vector3{x, terrain_->SampleHeight(engine::Vector3{x, 0.f, z}) + 0.06f, z};
    }

private:
    // A deer on a grid south of the pack, touched by the leader as it would be by running into it.
    engine::Ref<PreyAnimal> SpawnEscaping(std::int64_t i) {
        const float x = 84.f + static_cast<float>(i % 20) * 4.5f, z = 40.f + static_cast<float>(i / 20) * 4.5f;
        auto& o = engine::Instantiate(deer_, Ground(x, z), engine::math::Euler(0.f, static_cast<float>(i * 37 % 360), 0.f));
        engine::Ref<PreyAnimal> prey(o.GetComponent<PreyAnimal>());
        engine_.Step();  // its start step binds the touch relay
        engine::Ref<engine::Collider> touch;
        if (leader_->animator) touch = leader_->animator->GetComponent<engine::Collider>();
        if (prey && touch && prey->touchTriggerHandler && prey->touchTriggerHandler->onTriggerEnterFunction)
            prey->touchTriggerHandler->onTriggerEnterFunction(*touch);
        return prey;
    }

    void StartChase() {
        if (!chased_) {
            chased_ = engine::Ref<PreyAnimal>(
                engine::Instantiate(deer_, Ground(128.f, 128.f), engine::math::Identity()).GetComponent<PreyAnimal>());
            engine_.Step();  // its start step
        }
        PredatorAnimal& leader = *leader_;
        leader.joystickDir = {0.f, 0.f};
        const engine::Vector3 behind = chased_->body().position() - chased_->body().forward() * 8.f;
        if (leader.controller) leader.controller->setEnabled(false);
        leader.body().setPosition(Ground(behind.x, behind.z));
        if (leader.controller) leader.controller->setEnabled(true);
        leader.StartChase(*chased_);
        chase_ = leader.currentState;
    }

    std::unique_ptr<engine::Engine> world_;
    engine::Engine& engine_;
    engine::Ref<GameplayManager2> level_;
    engine::Ref<engine::Terrain> terrain_;
    engine::Ref<PredatorAnimal> leader_;
    engine::TemplateRef deer_;
    engine::Ref<PreyAnimal> chased_;
    std::vector<engine::Ref<PreyAnimal>> prey_;
    engine::RoutineHandle chase_;
    std::int64_t restarts_ = 0;
    std::string error_;
};

}  // namespace bench
