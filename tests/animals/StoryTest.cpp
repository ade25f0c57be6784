// The story scenes of the pack leader: who says which line, what each scene unlocks and where it points the
// minimap, the joystick and free movement at the end, and packs smaller than a scene's cast.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PackWorld.h"
#include "PredatorAccess.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "framework/PrefKeys.h"
#include "framework/Preloader.h"
#include "support/Bubbles.h"
#include "ui/Minimap.h"
#include "world/HomeCave.h"

namespace {

using engine::Vector3;
using packtest::PackWorld;
using Access = PredatorAnimalTestAccess;

class Story : public PackWorld {
protected:
    engine::Ref<Minimap> minimap;
    void SetUp() override {
        PackWorld::SetUp();
        minimap = Minimap::Instance();
        ASSERT_TRUE(minimap && minimap->flag) << "the world scene has a minimap with its flag";
        Preloader::config.reset();
    }
    void TearDown() override { Preloader::config.reset(); }

    // A pack of `size` members: the alpha, the pup, a black wolf.
    void PackOf(std::size_t size) {
        if (size >= 3) {
            level->UnlockStartingAnimal(AnimalType::BlackWolf);
            level->ResetPack();
            e->Step();
        }
        if (size == 1) level->predators.resize(1);
        ASSERT_EQ(level->predators.size(), size);
        leader = level->predatorLeader;
    }
    // Plays the scene to its end, tapping each bubble away; (member index, line) in order.
    std::vector<std::pair<int, std::string>> Play() {
        std::vector<std::pair<int, std::string>> said;
        std::vector<Vector3> bodies;
        const double start = e->clock().time;
        while (!(level->JoystickEnabled() && leader->isInFreeMovementState) && e->clock().time - start < 90.0) {
            const auto shown = test::ShownBubbles(*level);
            if (!shown.empty()) {
                said.push_back({Speaker(shown[0]->transform().position()), shown[0]->text->text});
                e->RunSeconds(0.4);
                e->input().PointerDown({540.f, 960.f});
                e->Step();
                e->input().PointerUp();
            }
            e->Step();
        }
        return said;
    }
    int Speaker(Vector3 at) const {
        int best = -1;
        float bestDistance = 1e9f;
        for (std::size_t i = 0; i < level->predators.size(); ++i) {
            Vector3 p = engine::Camera::main()->WorldToScreenPoint(level->predators[i]->body().position());
            p.y += static_cast<float>(engine::Screen::height()) * 0.25f;
            const float d = glm::length(engine::Vector2{p.x - at.x, p.y - at.y});
            if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
        }
        return best;
    }
};

using Said = std::vector<std::pair<int, std::string>>;

struct SceneCase {
    const char* name;
    std::function<engine::Routine(PredatorAnimal&)> scene;
    std::size_t packSize;
    Said said;
};

const std::vector<SceneCase>& SceneCases() {
    static const std::vector<SceneCase> cases = {
        {"GorillaThreeWolves",
         Access::GorillaDefeated,
         3,
         {{0, "That was a brutal battle but we had no choice."},
          {0, "The gorilla was consumed by rage. All we could do was defend ourselves and fight for our survival."},
          {2, "At least we did not suffer any casualties."}}},
        {"GorillaOneWolf",
         Access::GorillaDefeated,
         1,
         {{0, "That was a brutal battle but we had no choice."},
          {0, "The gorilla was consumed by rage. All we could do was defend ourselves and fight for our survival."},
          {0, "At least we did not suffer any casualties."}}},
        {"LionThreeWolves",
         Access::LionDefeated,
         3,
         {{0, "So... does this mean we are worthy now?"},
          {2, "Wait... who's going to be king now?"},
          {1, "Can I be the new king?"},
          {0, "No!"}}},
        {"LionTwoWolves",
         Access::LionDefeated,
         2,
         {{0, "So... does this mean we are worthy now?"},
          {0, "Wait... who's going to be king now?"},
          {1, "Can I be the new king?"},
          {0, "No!"}}},
        {"SecondCave",
         [](PredatorAnimal& w) { return w.StartCave2Dialogue(); },
         2,
         {{0, "Nice work pack!"},
          {0, "This cave might not be as big as our last one, but at least we have a water source."},
          {0, "Let's take a short break and then we can continue on our journey."},
          {1, "Oh boy! We have a place to swim now!"}}},
        {"ThirdCaveTwoWolves",
         [](PredatorAnimal& w) { return w.StartCave3Dialogue(); },
         2,
         {{0, "看，在那边!这是篝火。   "},
          {1, "Do you think there are humans nearby?"},
          {0, "It's possible. We should approach with caution."},
          {1, "Wow! This pool is even bigger than the last one!"},
          {1, "Can we go swimming in it? Please, please, please?"},
          {0, "Hold on, little guy. Let's make sure it's safe first."}}},
        {"ThirdCaveThreeWolves",
         [](PredatorAnimal& w) { return w.StartCave3Dialogue(); },
         3,
         {{0, "看，在那边!这是篝火。   "},
          {2, "Do you think there are humans nearby?"},
          {0, "It's possible. We should approach with caution."},
          {1, "Wow! This pool is even bigger than the last one!"},
          {1, "Can we go swimming in it? Please, please, please?"},
          {0, "Hold on, little guy. Let's make sure it's safe first."}}},
        {"FourthCaveOneWolf",
         [](PredatorAnimal& w) { return w.StartCave4Dialogue(); },
         1,
         {{0, "Ahh the view here is breathtaking."},
          {0, "The great fissure is a wonderful place to relax and enjoy each other's company."}}},
    };
    return cases;
}

class Scenes : public Story, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(Scenes, SayTheirLinesAndGiveTheJoystickBackWithTheLeaderRunningFree) {
    const SceneCase& c = GetParam();
    PackOf(c.packSize);
    for (int round = 0; round < 2; ++round) {
        leader->ChangeState(c.scene(*leader));
        e->Step();
        EXPECT_FALSE(level->JoystickEnabled()) << c.name;
        EXPECT_EQ(Play(), c.said) << c.name << " round " << round;
        EXPECT_TRUE(level->JoystickEnabled()) << c.name;
        EXPECT_TRUE(leader->isInFreeMovementState) << c.name;
        e->Step();
        EXPECT_TRUE(leader->currentState.running()) << c.name << ": free movement is the recorded state";
    }
}

INSTANTIATE_TEST_SUITE_P(Story, Scenes, ::testing::ValuesIn(SceneCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Story, BossScenesPointTheMinimapAtTheNextHomeAndCaveScenesAtTheNextBoss) {
    struct Case {
        const char* name;
        std::function<engine::Routine(PredatorAnimal&)> scene;
        int home;
        std::function<engine::Transform*()> goal;
    };
    const Case cases[] = {
        {"gorilla", Access::GorillaDefeated, 1,
         [&] { return &level->homeCaves[2]->outsideCaveTriggerHandler->transform(); }},
        {"second cave", [](PredatorAnimal& w) { return w.StartCave2Dialogue(); }, 1,
         [&] { return level->bossGorillaLocation.get(); }},
        {"third cave", [](PredatorAnimal& w) { return w.StartCave3Dialogue(); }, 2,
         [&] { return level->bossLionLocation.get(); }},
        {"fourth cave", [](PredatorAnimal& w) { return w.StartCave4Dialogue(); }, 3,
         [&] { return level->rhinoLocation.get(); }},
    };
    for (const Case& c : cases) {
        e->prefs().SetInt(PrefKeys::kHomeCaveIndex, c.home);
        minimap->DisableDestination();
        leader->ChangeState(c.scene(*leader));
        Play();
        ASSERT_TRUE(c.goal()) << c.name;
        EXPECT_TRUE(minimap->HasDestination()) << c.name;
        EXPECT_EQ(minimap->currentDestinationPosition, c.goal()->position()) << c.name;
    }
}

TEST_F(Story, TheGiantMooseSceneAwardsTheSprintOnlyWhenTheRemoteSwitchIsOn) {
    struct Case {
        const char* name;
        std::optional<bool> sprintEnabled;  // none: no remote record
        int unlocked;
    };
    const Case cases[] = {{"no record", std::nullopt, 0}, {"switch off", false, 0}, {"switch on", true, 1}};
    for (const Case& c : cases) {
        e->prefs().SetInt(PrefKeys::kUnlockedSprint, 0);
        Preloader::config.reset();
        if (c.sprintEnabled) {
            Preloader::config = TarnwickConfig{};
            Preloader::config->sprintEnabled = *c.sprintEnabled;
        }
        leader->ChangeState(Access::BossMooseDefeated(*leader));
        const Said said = Play();
        EXPECT_EQ(said, (Said{{0, "You put up a good fight, moose."},
                              {0, "We'll make sure to honor your memory as you provide sustenance for our pack."},
                              {0, "Let's feast and then head to the next stop!"}}))
            << c.name;
        EXPECT_EQ(e->prefs().GetInt(PrefKeys::kUnlockedSprint, 0), c.unlocked) << c.name;
        EXPECT_EQ(level->touchJoystick->rangeMultiplier > 1.f, c.unlocked == 1) << c.name << ": the sprint bar";
    }
}

}  // namespace
