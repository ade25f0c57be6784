// A hunt played through the driver from a data folder: the pack of the alpha and the pup starts where the
// last run left it, a few steps from one of the world's deer. The player runs at the deer until it bolts and
// the chase starts, then lets go of the stick and presses the bite button whenever the bar shows. The deer
// survives the leader's bite and the pup takes over the chase; the pup's bite brings it down, it drops meat
// and cards (the player taps the screen while the cards show), and after the collect-meat button the meat
// reaches the counter, the pack feasts and runs free again, and the save file written at quit holds the cards.

#include <gtest/gtest.h>

#include "animals/PredatorAnimal.h"
#include "animals/PreyAnimal.h"
#include "engine/services/PreferenceStore.h"
#include "framework/PersistentDataRecords.h"
#include "framework/PrefKeys.h"
#include "scenarios/Scenario.h"
#include "ui/CurrencyCounter.h"
#include "world/GameplayManager2.h"

namespace {

using engine::Vector3;

struct Seen {
    int fullHP = 0;
    int hpAfterLeader = -1;  // when the pup took over the chase
    bool pupTookOver = false;
    bool menuOpened = false;
    bool ranFree = false;
};

TEST(HuntRun, ThePupTakesOverAfterTheLeadersBiteAndItsKillPaysMeatFeastsThePackAndSavesTheCards) {
    test::TempDir data, scratch;
    scenario::WriteTutorialDone(data.path());
    scenario::WriteSave(data.path(), {.unlocked = {{AnimalType::AlphaWolf}, {AnimalType::PuppyWolf}},
                                      .pack = {AnimalType::AlphaWolf, AnimalType::PuppyWolf},
                                      .pose = Vector3{60.f, 8.9f, 68.f}});
    scenario::WriteRememberLastPosition(scratch / "remote.json");

    Seen seen;
    engine::Ref<PreyAnimal> deer;
    long long frame = 0;
    long long freeFrames = 0;
    scenario::Player player([&](double now, std::vector<app::ScriptCommand>& commands) {
        ++frame;
        const engine::Ref<GameplayManager2> level = GameplayManager2::Instance();
        if (now > 60.0) return commands.push_back(scenario::Quit());
        if (!level || !level->predatorLeader || level->predators.size() < 2) return;
        if (!deer && !seen.menuOpened) {
            for (const engine::Ref<PreyAnimal>& p : engine::FindObjectsOfType<PreyAnimal>())
                if (!deer || glm::distance(p->body().position(), level->predatorLeader->body().position()) <
                                 glm::distance(deer->body().position(), level->predatorLeader->body().position()))
                    deer = p;
            if (deer) seen.fullHP = deer->HP;
        }
        if (level->preyAnimal != deer && !seen.menuOpened) {
            if (deer) commands.push_back(scenario::Drag(scenario::StickToward(level->predatorLeader->body().position(),
                                                                              deer->body().position())));
            return;
        }
        commands.push_back(scenario::Release());
        if (deer && level->curPredator == level->predators[1] && !seen.pupTookOver &&
            level->predators[1]->predatorState == PredatorAnimal::PredatorState::Chasing) {
            seen.pupTookOver = true;
            seen.hpAfterLeader = deer->HP;
        }
        if (level->collectMeatMenuCanvasGroup->gameObject().activeInHierarchy()) {
            seen.menuOpened = true;
            if (frame % 30 == 0) commands.push_back(scenario::Press("HUD/CollectMeatMenu/CollectButton"));
            return;
        }
        if (deer && deer->HP == 0 && frame % 30 == 0) commands.push_back(scenario::Tap({540.f, 960.f}));
        if (level->biteGroup->gameObject().activeInHierarchy() && level->biteGroup->interactable)
            commands.push_back(scenario::Press("HUD/BiteBar/BiteButton"));
        const bool free = seen.menuOpened && !deer && level->JoystickEnabled() && level->predatorLeader->isInFreeMovementState;
        freeFrames = free ? freeFrames + 1 : 0;
        seen.ranFree = seen.ranFree || free;
        if (freeFrames > 30) commands.push_back(scenario::Quit());
    });
    auto game = scenario::StartGame(scenario::OptionsFor(data.path(), scratch / "remote.json"));
    ASSERT_EQ(scenario::Play(*game, player), app::kExitOk);

    EXPECT_TRUE(seen.pupTookOver) << "the pup took over the chase";
    EXPECT_GT(seen.hpAfterLeader, 0) << "the leader's bite left the deer standing";
    EXPECT_LT(seen.hpAfterLeader, seen.fullHP) << "the bite took hit points";
    EXPECT_TRUE(seen.menuOpened) << "the collect-meat menu opened after the loot";
    EXPECT_FALSE(deer) << "the carcass is gone";
    EXPECT_TRUE(seen.ranFree) << "the leader runs free after the feast";
    const engine::Ref<GameplayManager2> level = GameplayManager2::Instance();
    ASSERT_TRUE(level);
    EXPECT_GT(level->meatCount, 0);
    EXPECT_EQ(game->engine().prefs().GetInt(PrefKeys::kMeat, -1), level->meatCount) << "every piece stored at once";
    EXPECT_EQ(level->currencyCounter->currencyText->text, std::to_string(level->meatCount));

    const auto saved = DecodePersistentData(test::ReadFile(data / "PersistentData.data"));
    ASSERT_TRUE(saved.data) << saved.error;
    int deerCards = -1;
    for (const auto& card : saved.data->animalCardDatasList)
        if (card && card->animalType == AnimalType::Deer) deerCards = card->cardsAmount;
    EXPECT_GE(deerCards, 1) << "a first deer kill brings its card while the map is locked";
}

}  // namespace
