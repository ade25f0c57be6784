// Headless hunts in the world scene from a fresh data folder, steered like a player would: the leader runs into
// a deer, which bolts; the leader keeps it ahead until its lock-on completes and the chase starts; the bite
// button is pressed whenever the bite bar shows. The deer survives the leader's bite and the pup takes over
// the chase; the pup's bite brings it down, it drops meat and cards, and after the collect-meat button the meat
// reaches the counter, the pack feasts and runs free again, and the save file written at quit holds the cards.

#include <gtest/gtest.h>

#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "app/Driver.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "framework/PersistentDataRecords.h"
#include "framework/PrefKeys.h"
#include "support/TestSupport.h"
#include "ui/CurrencyCounter.h"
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

class HuntRun : public ::testing::Test {
protected:
    test::TempDir data;
    std::unique_ptr<engine::Engine> e;
    engine::Ref<GameplayManager2> level;
    engine::Ref<PredatorAnimal> leader, pup;
    engine::Ref<PreyAnimal> deer;

    void SetUp() override {
        test::WriteFile(data / "prefs.json", R"({"int": {"tutorial": 0}})");
        e = test::MakeEngine({.dataFolder = data.path()});
        e->scenes().LoadScene("OpenWorld");
        level = GameplayManager2::Instance();
        ASSERT_TRUE(level);
        level->UnlockStartingAnimal(AnimalType::PuppyWolf);  // the pup joins, as at the tutorial's end
        Frame();
        level->isInCave = false;
        ASSERT_EQ(level->predators.size(), 2u);
        leader = level->predators[0];
        pup = level->predators[1];

        // A deer a few steps ahead of the leader, out in the open.
        const engine::Transform& lead = leader->body();
        engine::GameObject& o = engine::Instantiate(e->assets().LoadTemplate("templates/prey/Deer"),
                                                    lead.position() + lead.forward() * 4.f, lead.rotation());
        deer = engine::Ref<PreyAnimal>(o.GetComponent<PreyAnimal>());
        Frame();
        ASSERT_GT(deer->HP, 0);
    }

    void Frame() { e->Step(app::kFrameSeconds); }

    // Steers at the deer until the chase starts, then lets go of the stick and presses the bite button whenever
    // the bar shows for the member whose turn it is; runs until `done` holds or 30 s pass. True when the button
    // was pressed.
    template <class Done>
    bool HuntUntil(Done done) {
        auto biteButton = e->Find("HUD/BiteBar/BiteButton", true)->GetComponent<engine::Button>();
        bool chased = false, pressed = false;
        for (int frame = 0; frame < 60 * 30 && !done(); ++frame) {
            if (!chased && deer)
                e->input().SetJoystickDrag(StickToward(engine::Camera::main()->transform(),
                                                       leader->body().position(), deer->body().position()));
            else
                e->input().SetJoystickDrag(std::nullopt);
            Frame();
            if (deer && level->preyAnimal == deer) chased = true;
            if (chased && level->biteGroup->gameObject().activeInHierarchy() &&
                level->biteGroup->interactable) {
                biteButton->OnPointerClick({});
                pressed = true;
            }

        }
        EXPECT_TRUE(chased) << "the lock-on completed and the chase started";
        return pressed;
    }
};

TEST_F(HuntRun, TheLeaderBitesWhenTheBarShowsAndThePupTakesOverTheChase) {
    const int fullHP = deer->HP;
    ASSERT_TRUE(HuntUntil([&] {
        return level->curPredator == pup && pup->predatorState == PredatorAnimal::PredatorState::Chasing;
    })) << "the bite bar showed";
    ASSERT_TRUE(deer);
    EXPECT_LT(deer->HP, fullHP) << "the bite took hit points";
    EXPECT_GT(deer->HP, 0);
    EXPECT_EQ(level->curPredator, pup) << "the pup's turn";
    EXPECT_EQ(pup->predatorState, PredatorAnimal::PredatorState::Chasing);
}

TEST_F(HuntRun, AKillPaysMeatToTheCounterThePackFeastsAndRunsFreeAndTheCardsAreSaved) {
    // The first pack of the game brings a deer down: a bite each at the most.
    // The player taps the screen while the loot cards are shown, which sends them to the cards button.
    int tapFrames = 0;
    ASSERT_TRUE(HuntUntil([&] {
        if (deer && deer->HP == 0 && ++tapFrames % 30 == 0) e->input().PointerDown({540.f, 960.f});
        else if (e->input().pointerHeld()) e->input().PointerUp();
        return level->collectMeatMenuCanvasGroup->gameObject().activeSelf();
    }));
    ASSERT_TRUE(level->collectMeatMenuCanvasGroup->gameObject().activeSelf()) << "the menu opened after the loot";
    EXPECT_EQ(level->meatCount, 0);
    e->Find("HUD/CollectMeatMenu/CollectButton")->GetComponent<engine::Button>()->OnPointerClick({});

    for (int frame = 0; frame < 60 * 20 && !(level->JoystickEnabled() && !deer && leader->isInFreeMovementState);
         ++frame)
        Frame();
    EXPECT_FALSE(deer) << "the carcass is gone";
    EXPECT_TRUE(level->JoystickEnabled());
    EXPECT_TRUE(leader->isInFreeMovementState) << "the leader runs free after the feast";
    EXPECT_GT(level->meatCount, 0);
    EXPECT_EQ(e->prefs().GetInt(PrefKeys::kMeat, -1), level->meatCount) << "every piece stored at once";
    EXPECT_EQ(level->currencyCounter->currencyText->text, std::to_string(level->meatCount));

    e->SendApplicationQuit();
    const auto saved = DecodePersistentData(test::ReadFile(data / "PersistentData.data"));
    ASSERT_TRUE(saved.data) << saved.error;
    int deerCards = -1;
    for (const auto& card : saved.data->animalCardDatasList)
        if (card && card->animalType == AnimalType::Deer) deerCards = card->cardsAmount;
    EXPECT_GE(deerCards, 1) << "a first deer kill brings its card while the map is locked";
}

}  // namespace
