// A prey's death in the world: the kill flags and the analytics event, the joystick kept off until the prey is
// gone, the loot show before the collect-meat menu, the meat rings the menu's choice drops, every piece counted
// into the stored balance as it lands, and an orchestrator that goes away mid-way.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "animals/CardLootModel.h"
#include "animals/KillRewards.h"
#include "animals/PackWorld.h"
#include "engine/input/Input.h"
#include "engine/sdk/Sdk.h"
#include "framework/CurrencyManager.h"
#include "framework/GameManager.h"
#include "framework/PersistentDataManager.h"
#include "framework/Utils.h"
#include "ui/CurrencyCounter.h"
#include "ui/CurrencyObject.h"
#include "world/PreyGenerator.h"

namespace {

using engine::Vector3;
using packtest::PackWorld;

class Death : public PackWorld {
protected:
    engine::Ref<PreyAnimal> deer;
    engine::Ref<engine::GameObject> lootCamera;
    engine::Ref<PreyGenerator> generator;
    engine::Asset<CurrencySettings> currency;
    double killedAt = 0;

    // The minimap is locked, so the deer's own card always drops and the show waits for a touch.
    void Preset(engine::PreferenceStore& prefs) override {
        PackWorld::Preset(prefs);
        prefs.SetInt("minimap", 0);
        prefs.SetInt("meat", 40);
    }

    void SetUp() override {
        PackWorld::SetUp();
        // What the world scene does not hold yet: the currency manager, the meat counter, the loot camera and
        // the prey spawner.
        GameManager& game = *GameManager::instance;
        if (!game.currencyManager) {
            auto& manager = game.gameObject().AddComponent<CurrencyManager>();
            manager.currencySettings = e->assets().Load<CurrencySettings>("settings/Currency");
            manager.Setup();
        }
        ASSERT_TRUE(game.currencyManager && game.currencyManager->currencySettings);
        currency = game.currencyManager->currencySettings;
        if (!level->currencyCounter) {
            auto& counter = engine::Instantiate(e->assets().LoadTemplate("templates/ui/CurrencyCounter"),
                                                &level->canvas->transform());
            level->currencyCounter = engine::Ref<CurrencyCounter>(counter.GetComponent<CurrencyCounter>());
            level->currencyCounter->Setup();  // as the orchestrator's creation step does
        }
        if (!level->cardLootModelsCamera) {
            auto& camera = e->CreateGameObject("CardLootModelsCamera");
            camera.SetActive(false);
            level->cardLootModelsCamera = engine::Ref<engine::GameObject>(&camera);
        }
        lootCamera = level->cardLootModelsCamera;
        generator = PreyGenerator::Instance();
        if (!generator) {
            auto& spawner = e->CreateGameObject("PreyGenerator").AddComponent<PreyGenerator>();
            spawner.spawnDistance = 1000.f;
            generator = engine::Ref<PreyGenerator>(&spawner);
        }
        level->meatCount = e->prefs().GetInt("meat", 0);

        const Vector3 origin = leader->body().position();
        deer = engine::Ref<PreyAnimal>(&Spawn<PreyAnimal>("templates/prey/Deer", OnGround(origin.x + 6.f, origin.z + 6.f)));
        e->Step();
        // A kill ends a hunt: the prey was hunted, engaged and one of the spawner's.
        deer->hunted = true;
        level->engagedPreys.Add(*deer);
        generator->preySet.Add(deer->animator->gameObject());
    }

    double Now() const { return e->clock().time; }
    double SinceKill() const { return Now() - killedAt; }
    bool MenuOpen() const { return level->collectMeatMenuCanvasGroup->gameObject().activeSelf(); }

    void Kill() {
        // As the killing bite leaves the orchestrator.
        level->readyToCollectMeat = false;
        level->ResetCollectMeatGroupsAmount();
        killedAt = Now();
        deer->ChangeState(deer->Die());
    }
    // What a menu button does: the ring count, the menu closed, the prey told to go on.
    void Choose(int rings) {
        level->collectMeatGroupsAmount = rings;
        level->ToggleCollectMeatMenu(false);
        level->readyToCollectMeat = true;
    }
    void Touch() {
        e->input().PointerDown({540.f, 1300.f});
        e->Step();
        e->input().PointerUp();
    }
    // Steps frames until `done` holds or `seconds` pass; every frame runs `each` after the step. False on the
    // time limit.
    template <class Done, class Each>
    bool StepUntil(double seconds, Done done, Each each) {
        const double until = Now() + seconds;
        while (!done()) {
            if (Now() > until) return false;
            e->Step();
            each();
        }
        return true;
    }
    template <class Done>
    bool StepUntil(double seconds, Done done) {
        return StepUntil(seconds, done, [] {});
    }
    std::vector<engine::Ref<CurrencyObject>> Pieces() const { return e->FindObjectsOfType<CurrencyObject>(); }
    int Worth(const CurrencyObject& piece) const {
        return piece.currencyDigit
                   ? static_cast<int>(currency->GetCurrencyDigitValue(*piece.currencyDigit).ToInt64().value_or(0))
                   : 0;
    }
};

TEST_F(Death, TheKillTimelineFromTheFlagsToTheRemoval) {
    engine::PreferenceStore& prefs = e->prefs();
    level->hasFirstKill = false;
    prefs.SetInt("hasFirstKill", 0);
    const std::size_t eventsBefore = e->sdk().events().size();
    const int deerCards = GameManager::instance->persistentDataManager->GetAnimalCardData(AnimalType::Deer)->cardsAmount;

    Kill();
    EXPECT_TRUE(level->hasFirstKill);
    EXPECT_EQ(prefs.GetInt("hasFirstKill", 0), 1);
    for (const char* key : {"isBossMooseCleared", "isBossGorillaCleared", "isBossLionCleared", "isRhinoCleared"})
        EXPECT_EQ(prefs.GetInt(key, 0), 0) << key;
    ASSERT_EQ(e->sdk().events().size(), eventsBefore + 1);
    EXPECT_EQ(e->sdk().events().back().kind, engine::AnalyticsEvent::Kind::GameStarted);
    EXPECT_EQ(e->sdk().events().back().levelName, "killed_Deer");
    EXPECT_FLOAT_EQ(deer->animator->GetFloat("fwdVel"), 0.f);
    EXPECT_TRUE(deer->meshRenderer->updateWhenOffscreen);
    EXPECT_FALSE(level->JoystickEnabled());

    // The carcass bursts and the loot show starts 2.5 s after the kill; the show waits for a touch.
    std::optional<double> burst, cameraOn;
    bool joystickStayedOff = true;
    auto watch = [&] {
        joystickStayedOff = joystickStayedOff && (!deer || !level->JoystickEnabled());
        if (!burst && deer && deer->transform().localScale() == Vector3(0.f)) burst = SinceKill();
        if (!cameraOn && lootCamera->activeSelf()) cameraOn = SinceKill();
    };
    ASSERT_FALSE(StepUntil(8.0, [&] { return MenuOpen(); }, watch)) << "no menu before the touch";
    ASSERT_TRUE(burst && cameraOn);
    EXPECT_NEAR(*burst, 2.5, 0.05);
    EXPECT_NEAR(*cameraOn, 2.5, 0.05);
    EXPECT_TRUE(lootCamera->activeSelf());
    EXPECT_FALSE(Pieces().empty()) << "the first ring lies beside the show";
    ASSERT_FALSE(e->FindObjectsOfType<CardLootModel>().empty());
    EXPECT_GT(GameManager::instance->persistentDataManager->GetAnimalCardData(AnimalType::Deer)->cardsAmount, deerCards)
        << "the deer card was counted in";

    // The touch sends the cards into the cards button; the menu opens after the show has ended.
    const double touchedAt = SinceKill();
    Touch();
    EXPECT_FALSE(level->cardsMenuButtonCanvasGroup->interactable);
    std::optional<double> cameraOff;
    ASSERT_TRUE(StepUntil(3.0, [&] { return MenuOpen(); }, [&] {
        watch();
        if (!cameraOff && !lootCamera->activeSelf()) cameraOff = SinceKill();
    }));
    ASSERT_TRUE(cameraOff);
    EXPECT_GE(*cameraOff, touchedAt + 1.0);
    EXPECT_GE(SinceKill(), *cameraOff) << "the menu follows the show";
    EXPECT_TRUE(e->FindObjectsOfType<CardLootModel>().empty()) << "every card reached the cards button";
    EXPECT_TRUE(level->cardsMenuButtonCanvasGroup->gameObject().activeSelf());

    // The plain button: one ring; the pieces land, the turn goes back to the leader and the prey goes.
    Choose(1);
    const double chosenAt = SinceKill();
    level->curPredator = pup;
    ASSERT_TRUE(StepUntil(4.0, [&] { return !deer; }, watch));
    EXPECT_TRUE(joystickStayedOff) << "the joystick is off for as long as the prey is there";
    EXPECT_NEAR(SinceKill() - chosenAt, 1.5, 0.1);
    EXPECT_TRUE(level->JoystickEnabled());
    EXPECT_EQ(level->curPredator, level->predatorLeader);
    EXPECT_TRUE(level->cardsMenuButtonCanvasGroup->interactable);
    EXPECT_TRUE(level->engagedPreys.empty());
    EXPECT_TRUE(generator->preySet.empty());
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(prefs.GetInt("hasFirstKill", 0), 1);
    EXPECT_EQ(e->sdk().events().size(), eventsBefore + 1) << "one event per kill";
}

TEST_F(Death, KillFlagsAreWrittenOnceAtTheKill) {
    struct Case {
        const char* settings;
        bool boss;
        const char* key;  // null: no flag
    };
    const std::vector<Case> cases = {
        {"Deer", false, nullptr},
        {"Moose", false, nullptr},  // a roaming moose is no boss
        {"Moose", true, "isBossMooseCleared"},
        {"Gorilla", true, "isBossGorillaCleared"},
        {"Lion", true, "isBossLionCleared"},
        {"Rhino", true, "isRhinoCleared"},
    };
    const std::vector<std::pair<std::string, bool GameplayManager2::*>> flags = {
        {"isBossMooseCleared", &GameplayManager2::isBossMooseCleared},
        {"isBossGorillaCleared", &GameplayManager2::isBossGorillaCleared},
        {"isBossLionCleared", &GameplayManager2::isBossLionCleared},
        {"isRhinoCleared", &GameplayManager2::isRhinoCleared}};
    engine::PreferenceStore& prefs = e->prefs();
    // A later kill: the first-kill flag is already stored and stays as it is.
    level->hasFirstKill = true;
    prefs.SetInt("hasFirstKill", 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + (c.boss ? " boss" : ""));
        for (const auto& [key, flag] : flags) {
            prefs.SetInt(key, 0);
            (*level).*flag = false;
        }
        PreyAnimal& prey = Spawn<PreyAnimal>("templates/prey/Deer", OnGround(60.f, 60.f));
        prey.animalSettings = e->assets().Load<AnimalSettings>(std::string("settings/animals/") + c.settings);
        prey.isBoss = c.boss;
        const std::size_t events = e->sdk().events().size();
        prey.ChangeState(prey.Die());
        for (const auto& [key, flag] : flags) {
            const bool set = c.key && key == c.key;
            EXPECT_EQ(prefs.GetInt(key, 0), set ? 1 : 0) << key;
            EXPECT_EQ((*level).*flag, set) << key;
        }
        EXPECT_EQ(prefs.GetInt("hasFirstKill", 0), 7);
        ASSERT_EQ(e->sdk().events().size(), events + 1);
        EXPECT_EQ(e->sdk().events().back().levelName, "killed_" + prey.animalSettings->displayName);
        engine::Destroy(prey.gameObject());
        e->Step();
        level->EnableJoystick();
    }
}

TEST_F(Death, AfterAVideoThreeEqualRingsLieFurtherOutAndEveryPieceCountsAsItLands) {
    Kill();
    std::optional<Vector3> center;
    ASSERT_FALSE(StepUntil(7.0, [&] { return MenuOpen(); }, [&] {
        if (!center && SinceKill() > 2.4) center = deer->center ? deer->center->position() : deer->body().position();
    }));
    Touch();
    ASSERT_TRUE(StepUntil(3.0, [&] { return MenuOpen(); }));
    ASSERT_TRUE(center);

    const std::size_t perRing = Pieces().size();
    ASSERT_GT(perRing, 0u);
    Choose(3);
    ASSERT_TRUE(StepUntil(3.0, [&] { return Pieces().size() == 3 * perRing; }));
    // The last ring has settled once its last piece stands in place (its pieces scatter over a second, by the
    // ring's meat); the flights start 0.75 s after that.
    const auto lastPiece = Pieces().back();
    ASSERT_TRUE(StepUntil(2.0, [&] {
        const Vector3 p = lastPiece->transform().position();
        return std::abs(packtest::FlatDistance(p, *center) - kill_rewards::MeatRingRadius(2)) < 1e-4f &&
               std::abs(p.y - (center->y + 1.f)) < 1e-4f;
    }));
    const auto pieces = Pieces();
    ASSERT_EQ(pieces.size(), 3 * perRing);
    int ringMeat = -1;
    for (std::size_t ring = 0; ring < 3; ++ring) {
        SCOPED_TRACE(ring);
        int meat = 0;
        for (std::size_t i = ring * perRing; i < (ring + 1) * perRing; ++i) {
            const Vector3 p = pieces[i]->transform().position();
            EXPECT_NEAR(packtest::FlatDistance(p, *center), kill_rewards::MeatRingRadius(static_cast<int>(ring)), 1e-3f);
            EXPECT_NEAR(p.y, center->y + 1.f, 1e-3f);
            meat += Worth(*pieces[i]);
        }
        if (ring == 0) ringMeat = meat;
        EXPECT_EQ(meat, ringMeat) << "every ring holds the same amount";
    }
    const int meatDrop = deer->animalSettings->meatDrop;
    EXPECT_GE(ringMeat, meatDrop - 2);
    EXPECT_LE(ringMeat, meatDrop + 1);

    // Each piece adds its own worth and stores the balance before the counter shows it.
    const int before = level->meatCount;
    int last = before;
    int landings = 0;
    ASSERT_TRUE(StepUntil(2.0, [&] { return Pieces().empty(); }, [&] {
        EXPECT_EQ(e->prefs().GetInt("meat", -1), level->meatCount);
        EXPECT_EQ(level->currencyCounter->currencyText->text, Utils::ToStringWithLetter(level->meatCount));
        EXPECT_GE(level->meatCount, last);
        if (level->meatCount > last) ++landings;
        last = level->meatCount;
    }));
    EXPECT_EQ(level->meatCount, before + 3 * ringMeat);
    EXPECT_GT(landings, 1) << "the balance steps up piece by piece";
}

TEST_F(Death, AnOrchestratorThatGoesEndsTheDeathWithThePreyRemoved) {
    Kill();
    ASSERT_FALSE(StepUntil(7.0, [&] { return MenuOpen(); }));
    Touch();
    ASSERT_TRUE(StepUntil(3.0, [&] { return MenuOpen(); }));
    engine::Destroy(level->gameObject());
    e->RunFrames(3);
    EXPECT_FALSE(level);
    EXPECT_FALSE(deer) << "the wait for the menu ends and the prey goes";
}

}  // namespace
