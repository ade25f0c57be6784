#pragma once
// The world scene with the tutorial already done and the alpha wolf and the pup saved as the pack: the pack is
// built at the first home cave, where the alpha wolf leads in free movement and the pup follows. The scene's prey
// spawner is taken out (unless a fixture keeps it), so that only the prey a test makes are about. Helpers place animals, add wolves and prey from their templates and step
// frames.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "engine/core/Engine.h"
#include "engine/physics/Terrain.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/PreferenceStore.h"
#include "support/TestSupport.h"
#include "world/CameraBehaviour.h"
#include "world/GameplayManager2.h"
#include "world/PreyGenerator.h"

namespace packtest {

class PackWorld : public ::testing::Test {
protected:
    std::unique_ptr<engine::Engine> e = test::MakeEngine();
    engine::Ref<GameplayManager2> level;
    engine::Ref<PredatorAnimal> leader;
    engine::Ref<PredatorAnimal> pup;

    // Preferences to preset before the scene loads.
    virtual void Preset(engine::PreferenceStore& prefs) { prefs.SetInt("tutorial", 0); }
    virtual bool KeepsSpawner() const { return false; }

    void SetUp() override {
        Preset(e->prefs());
        e->scenes().LoadScene("OpenWorld");
        if (!KeepsSpawner())
            if (auto spawner = PreyGenerator::Instance()) e->DestroyImmediate(spawner->gameObject());
        level = GameplayManager2::Instance();
        ASSERT_TRUE(level);
        // The creation step saved the alpha card in the pack; the pup joins as the tutorial's end makes it.
        level->UnlockStartingAnimal(AnimalType::PuppyWolf);
        e->Step();  // start steps: the pack is built from the saved cards at the home cave
        ASSERT_EQ(level->predators.size(), 2u);
        leader = level->predatorLeader;
        pup = level->predators[1];
        // The tests use the level ground by the first home cave as open ground: once the cave has reported the
        // pack inside (its trigger enters at the first physics step), the flag is cleared, as if the pack had
        // left. The leader stays inside the cave's volume, so no new enter sets it again.
        e->Step();
        level->isInCave = false;
    }

    // Level ground in front of the first home cave, outside its volumes (a wolf put into the cave is inside).
    static constexpr float kOpenX = 128.f, kOpenZ = 134.f;

    float Dt() const { return static_cast<float>(e->clock().deltaTime); }

    // Ground height under a point, from the terrain.
    float Ground(float x, float z) const {
        return engine::Terrain::activeTerrain()->SampleHeight(engine::Vector3{x, 0.f, z});
    }

    // Places an animal's body on the ground (or at `y` when given) with the controller switched off meanwhile.
    static void Place(Animal& animal, engine::Vector3 position, float yawDegrees = 0.f) {
        if (animal.controller) animal.controller->setEnabled(false);
        animal.body().SetPositionAndRotation(position, engine::math::Euler(0.f, yawDegrees, 0.f));
        if (animal.controller) animal.controller->setEnabled(true);
    }
    engine::Vector3 OnGround(float x, float z) const { return {x, Ground(x, z) + 0.06f, z}; }

    // Stops the camera rig, so that the camera stays where a test puts it.
    void FreezeCamera(engine::Vector3 position, float yawDegrees, float pitchDegrees = 20.f) {
        auto rig = CameraBehaviour::Instance();
        ASSERT_TRUE(rig);
        rig->StopAllCoroutines();
        rig->transform().SetPositionAndRotation(position, engine::math::Euler(pitchDegrees, yawDegrees, 0.f));
    }

    // Open, nearly level ground near the first home cave: the leader is put there and the camera frozen behind
    // it; returns the spot.
    engine::Vector3 LeaderToOpenGround() {
        const engine::Vector3 spot = OnGround(128.f, 120.f);
        FreezeCamera({128.f, 14.f, 100.f}, 0.f);
        Place(*leader, spot);
        return spot;
    }

    template <class T>
    T& Spawn(const std::string& templateId, engine::Vector3 position, float yawDegrees = 0.f) {
        engine::GameObject& o = engine::Instantiate(e->assets().LoadTemplate(templateId), position,
                                                    engine::math::Euler(0.f, yawDegrees, 0.f));
        auto animal = o.GetComponent<T>();
        EXPECT_TRUE(animal) << templateId;
        return *animal;
    }
};

inline float FlatDistance(engine::Vector3 a, engine::Vector3 b) {
    a.y = b.y = 0.f;
    return glm::length(a - b);
}

}  // namespace packtest
