// A headless hunt in the world scene, steered like a player would: the leader runs into a deer, which bolts;
// the leader keeps it ahead until its lock-on completes and the chase starts; the bite button is pressed as
// soon as the bite bar shows; the deer loses hit points, and the pup takes over the chase.

#include <gtest/gtest.h>

#include "animals/PreyAnimal.h"
#include "animals/PredatorAnimal.h"
#include "app/Driver.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "support/TestSupport.h"
#include "world/GameplayManager2.h"

namespace {

using engine::Vector2;
using engine::Vector3;

// The stick vector that steers toward `target` in the camera's frame (y forward, x right), full length.
Vector2 StickToward(const engine::Transform& camera, Vector3 from, Vector3 target) {
    Vector3 forward = camera.forward(), right = camera.right();
    forward.y = right.y = 0.f;
    Vector3 to = target - from;
    to.y = 0.f;
    const Vector2 stick{glm::dot(to, glm::normalize(right)), glm::dot(to, glm::normalize(forward))};
    const float length = glm::length(stick);
    return length > 1e-4f ? stick / length : Vector2{0.f, 1.f};
}

TEST(HuntRun, TheLeaderChasesADeerBitesWhenTheBarShowsAndThePupTakesOver) {
    test::TempDir data;
    test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0}})");
    auto e = test::MakeEngine({.dataFolder = data.path()});
    e->scenes().LoadScene("OpenWorld");
    auto level = GameplayManager2::Instance();
    ASSERT_TRUE(level);
    level->UnlockStartingAnimal(AnimalType::PuppyWolf);
    e->Step(app::kFrameSeconds);
    level->isInCave = false;
    ASSERT_EQ(level->predators.size(), 2u);
    auto leader = level->predators[0], pup = level->predators[1];

    // A deer a few steps ahead of the leader, out in the open.
    const engine::Transform& lead = leader->body();
    const Vector3 ahead = lead.position() + lead.forward() * 4.f;
    auto& deer = *engine::Instantiate(e->assets().LoadTemplate("templates/prey/Deer"), ahead, lead.rotation())
                      .GetComponent<PreyAnimal>();
    e->Step(app::kFrameSeconds);
    const engine::Ref<PreyAnimal> prey(&deer);
    const int fullHP = deer.HP;
    ASSERT_GT(fullHP, 0);

    engine::Button* biteButton = e->Find("HUD/BiteBar/BiteButton", true)->GetComponent<engine::Button>();
    ASSERT_TRUE(biteButton);
    bool chased = false, pressed = false;
    for (int frame = 0; frame < 60 * 30 && prey; ++frame) {
        if (!chased)
            e->input().SetJoystickDrag(StickToward(engine::Camera::main()->transform(), lead.position(),
                                                   deer.body().position()));
        else
            e->input().SetJoystickDrag(std::nullopt);
        e->Step(app::kFrameSeconds);
        if (level->preyAnimal.get() == &deer) chased = true;
        if (chased && !pressed && level->biteGroup->gameObject().activeInHierarchy() &&
            level->biteGroup->interactable) {
            biteButton->OnPointerClick({});
            pressed = true;
        }
        if (pressed && level->curPredator == pup && pup->predatorState == PredatorAnimal::PredatorState::Chasing)
            break;
    }
    ASSERT_TRUE(chased) << "the lock-on completed and the chase started";
    ASSERT_TRUE(pressed) << "the bite bar showed";
    ASSERT_TRUE(prey);
    EXPECT_LT(deer.HP, fullHP) << "the bite took hit points";
    EXPECT_GT(deer.HP, 0);
    EXPECT_EQ(level->curPredator, pup) << "the pup's turn";
    EXPECT_EQ(pup->predatorState, PredatorAnimal::PredatorState::Chasing);
}

}  // namespace
